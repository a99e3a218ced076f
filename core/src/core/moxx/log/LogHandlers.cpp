// The two built-in log handlers carry only their configuration; the back end recognises them by
// type and writes through its own console and file sinks.

#include "core/moxx/log/LogImpl.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"

#include <sstream>
#include <string>
#include <vector>

namespace LogImpl {

namespace {

// A null array gives an empty list whatever count says. Levels are widened to the integer type
// that the XML writer is given.
std::vector<std::int32_t> levelValues(const mox::LogLevel* levels, std::size_t count) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; levels != nullptr && i < count; ++i)
        out.push_back(levels[i]);
    return out;
}

// Keeps the caller's level pointer without copying the array, so the array must outlive the
// handler. The event callback is empty because the output is written by the back end chosen for
// this type.
class ConsoleLogHandler final : public mox::ConsoleLogHandler {
public:
    ConsoleLogHandler(const mox::LogLevel* levels, std::size_t count) : levels(levels), count(count) {}

    void handleLogEvent(const wchar_t*, mox::LogLevel) override {}
    const mox::LogLevel* getLevels(std::size_t* c) override {
        *c = count;
        return levels;
    }
    void getFormat(bool* dateTime, bool* level) override {
        *dateTime = true;
        *level = true;
    }

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override {
        std::ostringstream out;
        out << "<ConsoleLogHandler>";
        // Read anew at each call, so the output shows what the caller's array holds at that
        // moment.
        const auto values = levelValues(levels, count);
        util::XMLUtils::writeIntArrayAttribute(out, L"logLevel", values.data(), values.size());
        out << "\n</ConsoleLogHandler>";
        return util::deliverString(out.str(), buffer, capacity, status, util::TruncationStatus::AlwaysOk);
    }

private:
    const mox::LogLevel* levels;
    std::size_t count;
};

class FileLogHandler final : public mox::FileLogHandler {
public:
    // The path is copied into a string and must not be null; the levels stay a borrowed pointer,
    // as in the console handler.
    FileLogHandler(const mox::LogLevel* levels, std::size_t count, const wchar_t* path)
        : levels(levels), count(count), path(path) {}

    void handleLogEvent(const wchar_t*, mox::LogLevel) override {}
    const mox::LogLevel* getLevels(std::size_t* c) override {
        *c = count;
        return levels;
    }
    void getFormat(bool* dateTime, bool* level) override {
        *dateTime = true;
        *level = true;
    }
    // The pointer belongs to the handler's own string and ends with the handler.
    const wchar_t* getPath() const override { return path.c_str(); }

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override {
        std::ostringstream out;
        out << "<FileLogHandler>";
        // Same element layout as the console handler, with the path written after the levels.
        const auto values = levelValues(levels, count);
        util::XMLUtils::writeIntArrayAttribute(out, L"logLevel", values.data(), values.size());
        util::XMLUtils::writeStringAttribute(out, L"path", path.c_str());
        out << "\n</FileLogHandler>";
        return util::deliverString(out.str(), buffer, capacity, status, util::TruncationStatus::AlwaysOk);
    }

private:
    const mox::LogLevel* levels;
    std::size_t count;
    std::wstring path;
};

} // namespace

} // namespace LogImpl

namespace mox {

// The six levels a message can carry, most severe first. LOG_NONE is left out, so a handler given
// this array does not accept it.
const LogLevel LogHandler::ALL[6] = {LOG_FATAL, LOG_ERROR, LOG_WARNING, LOG_INFO, LOG_DEBUG, LOG_TRACE};

// The handler comes from plain new and is not registered here; it receives output only after it
// has been added. Its address is the key for adding and removing, so the same pointer must be used
// for both.
ConsoleLogHandler* ConsoleLogHandler::create(const LogLevel* levels, std::size_t count) {
    return new LogImpl::ConsoleLogHandler(levels, count);
}

FileLogHandler* FileLogHandler::create(const LogLevel* levels, std::size_t count, const wchar_t* path) {
    return new LogImpl::FileLogHandler(levels, count, path);
}

} // namespace mox
