/*
 * Runs logging on Boost.Log, with one sink for each registered handler. A message first meets the
 * thread's capture, then the global level filter and the level set of each sink, and is formatted
 * and written on the calling thread. Adding a handler picks a console, file or callback back end
 * by its type and records the sink under the handler's address; removing looks it up there. One
 * mutex guards the level and the handler maps, while the logging call does not take it.
 */
#include "core/moxx/log/LogImpl.h"

#include "util/common/StringUtils.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/locale/generator.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace logging = boost::log;
namespace sinks = boost::log::sinks;

namespace LogImpl {

namespace {

using Logger = logging::sources::wseverity_logger_mt<mox::LogLevel>;

// Empty when the record carries no severity of this exact type. The filters treat that as a
// rejection.
std::optional<mox::LogLevel> severityOf(const logging::attribute_value_set& values) {
    auto v = logging::extract<mox::LogLevel>("Severity", values);
    if (!v)
        return std::nullopt;
    return *v;
}

// ---------------------------------------------------------------------------------------------
// Line formats

enum class LineFormat { Full, TimeOnly, LevelOnly, MessageOnly };

std::string timeStampText(const logging::record_view& rec) {
    auto ts = logging::extract<boost::posix_time::ptime>("TimeStamp", rec);
    // A missing or special time has no date fields to read, so the text is empty and a line starts
    // with "[] ".
    if (!ts || ts->is_special())
        return {};
    const auto date = ts->date();
    const auto tod = ts->time_of_day();
    char buf[64];
    // Fixed-width, zero-padded fields: month 3 is written as 03. The size argument bounds the
    // output to the buffer.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(tod.hours()),
                  static_cast<int>(tod.minutes()), static_cast<int>(tod.seconds()));
    return buf;
}

// The sink calls this to make the line a back end receives; Full gives "[time] [info] text". Char
// is the character type of the back end. The message is stored wide, so a narrow stream converts
// it with the locale set on its sink.
template <typename Char> struct LineFormatter {
    LineFormat format;

    void operator()(const logging::record_view& rec, logging::basic_formatting_ostream<Char>& strm) const {
        if (format == LineFormat::Full || format == LineFormat::TimeOnly)
            strm << "[" << timeStampText(rec).c_str() << "] ";
        if (format == LineFormat::Full || format == LineFormat::LevelOnly) {
            strm << "[";
            if (auto level = severityOf(rec.attribute_values()))
                strm << logSeverityName(*level);
            strm << "] ";
        }
        if (auto msg = logging::extract<std::wstring>(logging::expressions::tag::message::get_name(), rec))
            strm << *msg;
    }
};

// Maps the two flags a handler reports to one format; with both false only the message is left.
LineFormat lineFormatOf(bool dateTime, bool level) {
    if (dateTime && level)
        return LineFormat::Full;
    if (dateTime)
        return LineFormat::TimeOnly;
    if (level)
        return LineFormat::LevelOnly;
    return LineFormat::MessageOnly;
}

// ---------------------------------------------------------------------------------------------
// Back ends

// The level set of a handler, and the switch that cuts a removed handler off: once detached, a
// back end drops every record.
class SeverityLevelChecker {
public:
    explicit SeverityLevelChecker(std::set<std::int32_t> levels) : levels(std::move(levels)) {}
    virtual ~SeverityLevelChecker() = default;

    // Tests exact membership, not a threshold: a handler that lists only LOG_ERROR does not get
    // LOG_FATAL. An empty set accepts nothing.
    bool accepts(const logging::attribute_value_set& values) const {
        auto level = severityOf(values);
        return level && levels.count(*level) != 0;
    }
    // One-way: there is no call to switch a back end on again, and a handler added anew gets a new
    // one.
    void detach() { detached = true; }
    bool isDetached() const { return detached; }

private:
    std::set<std::int32_t> levels;
    std::atomic<bool> detached{false};
};

// Passes finished lines to a handler's callback. The handler is borrowed, so it must live until
// its removal has returned; a null handler makes a back end that discards everything. Synchronized
// feeding means the front end lets one record at a time through.
class LogHandlerBackend : public sinks::basic_formatted_sink_backend<wchar_t, sinks::synchronized_feeding>,
                          public SeverityLevelChecker {
public:
    LogHandlerBackend(std::set<std::int32_t> levels, mox::LogHandler* handler)
        : SeverityLevelChecker(std::move(levels)), handler(handler) {}

    void consume(const logging::record_view& rec, const std::wstring& text) {
        if (handler == nullptr || isDetached())
            return;
        const auto level = severityOf(rec.attribute_values());
        // The text pointer is good only for the duration of the callback. A record without
        // severity is reported as LOG_NONE.
        handler->handleLogEvent(text.c_str(), level ? *level : mox::LOG_NONE);
    }

private:
    mox::LogHandler* handler;
};

// One write(2) of UTF-8 per line to standard error, so lines of different threads never
// interleave and a non-ASCII message cannot put a stream into a failed state.
class ConsoleBackend : public sinks::basic_formatted_sink_backend<wchar_t, sinks::synchronized_feeding>,
                       public SeverityLevelChecker {
public:
    using SeverityLevelChecker::SeverityLevelChecker;

    void consume(const logging::record_view&, const std::wstring& text) {
        if (isDetached())
            return;
        std::string line = util::StringUtils::toUTF8(text);
        // The empty test must come first, as back() on an empty string is undefined. A message
        // that already ends in a newline gets no second one.
        if (line.empty() || line.back() != '\n')
            line += '\n';
        const char* p = line.data();
        std::size_t left = line.size();
        // write may accept only part of the line: if 60 of 100 bytes go out, the next round sends
        // the remaining 40 from p + 60.
        while (left > 0) {
            const ssize_t n = ::write(STDERR_FILENO, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            // On any other error the rest of the line is dropped without telling the logging call.
            if (n <= 0)
                return;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
};

// Writes UTF-8 lines to the handler's file, which is created (with missing parent folders) and
// emptied at the first record that reaches it. The path is used literally: Boost.Log's text file
// back end would read "%" in it as a file-name placeholder. A failed open is reported to the
// logging call and retried at the next record.
class LogHandlerFileBackend : public sinks::basic_formatted_sink_backend<char, sinks::synchronized_feeding>,
                              public SeverityLevelChecker {
public:
    LogHandlerFileBackend(std::set<std::int32_t> levels, std::filesystem::path path)
        : SeverityLevelChecker(std::move(levels)), path(std::move(path)) {}

    void consume(const logging::record_view&, const std::string& text) {
        if (isDetached())
            return;
        // Opening waits for the first record, so adding a handler that never gets one leaves an
        // existing file as it was.
        if (!file.is_open())
            open();
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (text.empty() || text.back() != '\n')
            file.put('\n');
        // Flushing before the check brings a write error out in the record that caused it, and not
        // in a later one.
        file.flush();
        if (!file)
            throw std::runtime_error("could not write log file '" + path.string() + "'");
    }

private:
    // A bare name such as log.txt has no parent path and skips the folder step. After a failed
    // open the error state is cleared, so that the next record can try again with a good stream.
    void open() {
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!file.is_open()) {
            file.clear();
            throw std::runtime_error("could not open log file '" + path.string() + "'");
        }
    }

    std::filesystem::path path;
    std::ofstream file;
};

// ---------------------------------------------------------------------------------------------
// Process-wide state

struct Attached {
    // The same sink in the form the logging core takes. The detach function hides the back end's
    // type, which lets all handlers share one map type.
    boost::shared_ptr<sinks::sink> sink;
    std::function<void()> detach;
};

// The mutex guards every other member. A handler is in at most one of the three maps, because
// adding checks all of them first.
struct State {
    std::mutex mutex;
    // What the getter reports until a level is set; no global filter is installed up to then.
    mox::LogLevel level = mox::LOG_NONE;
    std::map<mox::LogHandler*, Attached> console;
    std::map<mox::LogHandler*, Attached> file;
    std::map<mox::LogHandler*, Attached> host;
};

State& state() {
    static State* s = new State; // never destroyed: logging stays usable during exit
    return *s;
}

// The filter holds a plain pointer to the back end, which stays valid because the sink owns both.
// It decides before any formatting, so rejected records cost no text work.
template <typename Backend>
boost::shared_ptr<sinks::synchronous_sink<Backend>> makeSink(boost::shared_ptr<Backend> backend) {
    auto sink = boost::make_shared<sinks::synchronous_sink<Backend>>(backend);
    Backend* checker = backend.get();
    sink->set_filter([checker](const logging::attribute_value_set& values) { return checker->accepts(values); });
    return sink;
}

// The closure shares ownership of the sink, so detaching works even after the core has let go of
// it. The locked back end makes the call wait for a record in progress.
template <typename Backend> Attached attach(boost::shared_ptr<sinks::synchronous_sink<Backend>> sink) {
    return Attached{sink, [sink]() { sink->locked_backend()->detach(); }};
}

// Must run once only, since each call would add another discarding sink. The common attributes
// include the TimeStamp that the line format reads.
Logger* initLogger() {
    // Keep the logging core alive to the very end of the process.
    static auto* core = new boost::shared_ptr<logging::core>(logging::core::get());
    logging::add_common_attributes();
    // Without any sink, Boost.Log writes to std::clog; this sink takes every record and drops it.
    auto nullSink = boost::make_shared<sinks::synchronous_sink<LogHandlerBackend>>(
        boost::make_shared<LogHandlerBackend>(std::set<std::int32_t>{}, nullptr));
    (*core)->add_sink(nullSink);
    return new Logger();
}

// The function static runs the setup at the first use, once even if several threads arrive
// together. The logger is never deleted.
Logger& logger() {
    static Logger* l = initLogger();
    return *l;
}

// Takes a snapshot: later changes to the handler's level array have no effect on a sink already
// made. Count starts at zero and null is skipped, so a handler that reports nothing gets an empty
// set.
std::set<std::int32_t> levelsOf(mox::LogHandler* handler) {
    std::size_t count = 0;
    const mox::LogLevel* levels = handler->getLevels(&count);
    std::set<std::int32_t> out;
    for (std::size_t i = 0; levels != nullptr && i < count; ++i)
        out.insert(levels[i]);
    return out;
}

} // namespace

std::wstring logSeverityName(mox::LogLevel level) {
    switch (level) {
    case mox::LOG_TRACE: return L"trace";
    case mox::LOG_DEBUG: return L"debug";
    case mox::LOG_INFO: return L"info";
    case mox::LOG_WARNING: return L"warning";
    case mox::LOG_ERROR: return L"error";
    case mox::LOG_FATAL: return L"fatal";
    case mox::LOG_NONE: return L"none";
    }
    // Reached for values outside the named levels, which are shown as their number.
    return std::to_wstring(static_cast<std::int32_t>(level));
}

// Formatting and writing happen on this thread before the call returns, and an exception from a
// back end, such as a log file that cannot be opened, comes out here.
void log(const std::wstring& message, mox::LogLevel level) {
    if (captureOnThisThread(message, level))
        return;
    Logger& lg = logger();
    // The filters run here. If no sink wants the message the record is empty, and the text is
    // never copied into it.
    logging::record rec = lg.open_record(logging::keywords::severity = level);
    if (!rec)
        return;
    {
        // The stream has to be flushed and gone before the record is moved away, or part of the
        // text could still sit in its buffer.
        logging::wrecord_ostream strm(rec);
        strm << message;
        strm.flush();
    }
    lg.push_record(boost::move(rec));
}

// Installs a threshold on the numeric level value, in addition to the level sets of the handlers:
// a record must pass both. Records without severity are dropped.
void setLogLevel(mox::LogLevel level) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    logger(); // the global filter goes on the core the logger uses
    logging::core::get()->set_filter([level](const logging::attribute_value_set& values) {
        auto v = severityOf(values);
        return v && static_cast<std::int32_t>(*v) >= static_cast<std::int32_t>(level);
    });
    // Stored last, so the reported level changes only once the filter is in place.
    s.level = level;
}

mox::LogLevel getLogLevel() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.level;
}

// Adding a handler twice does nothing. The handler must not be null. Its own methods are called
// with the state mutex held, so they must not set the level or add or remove handlers; the mutex
// is not recursive.
void addLogHandler(mox::LogHandler* handler) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.console.count(handler) || s.file.count(handler) || s.host.count(handler))
        return;
    // Sets up the attributes and the discarding sink before the first real sink joins.
    logger();

    std::map<mox::LogHandler*, Attached>* record;
    Attached attached;
    // For the console and file types the levels, and the path of a file handler, are copied into
    // the back end, which keeps no pointer to the handler. Any other handler is called back and
    // stays referenced.
    if (dynamic_cast<mox::ConsoleLogHandler*>(handler) != nullptr) {
        auto sink = makeSink(boost::make_shared<ConsoleBackend>(levelsOf(handler)));
        sink->set_formatter(LineFormatter<wchar_t>{LineFormat::Full});
        attached = attach(sink);
        record = &s.console;
    } else if (auto* fileHandler = dynamic_cast<mox::FileLogHandler*>(handler)) {
        const std::string path = util::StringUtils::toOSNarrow(fileHandler->getPath());
        auto sink = makeSink(boost::make_shared<LogHandlerFileBackend>(levelsOf(handler), path));
        sink->set_formatter(LineFormatter<char>{LineFormat::Full});
        // The file back end takes narrow text, so this locale decides how wide messages are
        // encoded: as UTF-8.
        sink->imbue(boost::locale::generator()("en_US.UTF-8"));
        attached = attach(sink);
        record = &s.file;
    } else {
        auto sink = makeSink(boost::make_shared<LogHandlerBackend>(levelsOf(handler), handler));
        // Both start as false, so a handler that sets neither gets the bare message.
        bool dateTime = false, level = false;
        handler->getFormat(&dateTime, &level);
        sink->set_formatter(LineFormatter<wchar_t>{lineFormatOf(dateTime, level)});
        attached = attach(sink);
        record = &s.host;
    }
    logging::core::get()->add_sink(attached.sink);
    // A sink that is active but not recorded could never be removed, so a failed insert takes it
    // out of the core again.
    try {
        record->emplace(handler, attached);
    } catch (...) {
        logging::core::get()->remove_sink(attached.sink);
        throw;
    }
}

// Throws for a handler that is not registered, which includes one removed before.
void removeLogHandler(mox::LogHandler* handler) {
    Attached attached;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        std::map<mox::LogHandler*, Attached>* record = nullptr;
        // The first match is enough, as a handler is in no more than one map.
        for (auto* r : {&s.console, &s.file, &s.host}) {
            if (r->count(handler)) {
                record = r;
                break;
            }
        }
        if (record == nullptr)
            throw std::runtime_error("could not find handler to remove");
        auto it = record->find(handler);
        // Copied out before the entry is erased, since the sink and its detach function are still
        // needed after the lock is released.
        attached = it->second;
        logging::core::get()->remove_sink(attached.sink);
        record->erase(it);
    }
    // Taking the sink's own lock waits for a record that another thread is writing through it;
    // after that the back end drops everything. Done outside the log mutex, so a handler that
    // logs or changes handlers from inside its callback cannot deadlock with us.
    attached.detach();
}

} // namespace LogImpl
