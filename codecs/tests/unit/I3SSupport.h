#pragma once

// Shared pieces of the scene layer tests: output callbacks that keep what the writers hand
// them, a temporary folder as the process's TMPDIR, and reading files back.

#include "UnitSupport.h"
#include "i3s/I3SRTree.h"
#include "i3s/JsonElement.h"
#include "i3s/StoreTree.h"
#include "i3s/Writer.h"

#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace i3stest {

// Every output entity with its name, encoding, bytes (all of them, or only head and tail past
// keepLimit) and write sizes; open, write and close answer the configured statuses.
class EntityRecorder : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    // With keepLimit 4, writing "abc" and then "def" leaves head "abcd", tail "cdef", size 6 and
    // writes {3, 3}. Under the default limit head and tail both hold the whole output.
    struct Entity {
        std::wstring name;
        StringEncoding encoding;
        std::vector<std::uint8_t> head;
        std::vector<std::uint8_t> tail;
        std::uint64_t size = 0;
        std::vector<std::size_t> writes;
        std::vector<mox::ContentType> statistics;
        bool closed = false;
    };
    std::vector<Entity> entities;
    // Shares its indexes with statisticMaps: logStats appends one element to each.
    std::vector<std::pair<std::uint64_t, mox::ContentType>> statistics;
    std::vector<moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>> statisticMaps;
    std::vector<std::wstring> generateErrors;
    mox::Status openStatus = mox::STATUS_OK;
    mox::Status writeStatus = mox::STATUS_OK;
    mox::Status closeStatus = mox::STATUS_OK;
    std::size_t keepLimit = SIZE_MAX;

    // Writers have to produce their output front to back; head and tail are right only for
    // appended bytes, and seek and tell below do nothing.
    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t* name, StringEncoding encoding, OpenMode,
                       mox::Status* status) override {
        *status = openStatus;
        // A refused open records no entity and returns handle 0, which is outside the range of
        // valid handles.
        if (openStatus != mox::STATUS_OK)
            return 0;
        entities.push_back({name, encoding, {}, {}, 0, {}, {}, false});
        // The size already counts the new entity, so the first handle is 42, and handle - 42 is
        // the index into entities. An unknown handle throws through at().
        return entities.size() + 41;
    }
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        Entity& e = entities.at(handle - 42);
        e.writes.push_back(size);
        e.size += size;
        // Takes only as many bytes as still fit below the limit, so the head stops growing at
        // keepLimit.
        if (e.head.size() < keepLimit)
            e.head.insert(e.head.end(), bytes, bytes + std::min(size, keepLimit - e.head.size()));
        e.tail.insert(e.tail.end(), bytes, bytes + size);
        // Drops the oldest bytes, leaving the last keepLimit ones.
        if (e.tail.size() > keepLimit)
            e.tail.erase(e.tail.begin(), e.tail.end() - static_cast<std::ptrdiff_t>(keepLimit));
        // The bytes are recorded even when the configured status is a failure.
        return writeStatus;
    }
    mox::Status writeString(std::uint64_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    mox::Status logStats(std::uint64_t handle, const std::size_t*, std::size_t, mox::ContentType type,
                         const mox::AttributeMap* map) override {
        statistics.emplace_back(handle, type);
        // Copies the map through a builder, so that tests can read it after the call without
        // relying on the caller's map.
        codecstest::BuilderPtr copy(mox::AttributeMapBuilder::createFromAttributeMap(map));
        statisticMaps.emplace_back(copy->createAttributeMap());
        return mox::STATUS_OK;
    }
    mox::Status close(std::uint64_t handle, const std::size_t*, std::size_t) override {
        entities.at(handle - 42).closed = true;
        return closeStatus;
    }
    mox::Status generateError(std::size_t index, mox::Status status, const wchar_t* message) override {
        // Joins index, status and message with spaces; a null message counts as empty, so index 3
        // with status 5 gives "3 5 " with a trailing space.
        generateErrors.push_back(std::to_wstring(index) + L" " + std::to_wstring(status) + L" " +
                                 (message != nullptr ? message : L""));
        return mox::STATUS_OK;
    }

    // The whole bytes of an entity kept in full.
    const std::vector<std::uint8_t>& bytes(const std::wstring& name) const {
        // The first entity of that name wins. The reference points into entities, so a later open
        // may invalidate it.
        for (const Entity& e : entities)
            if (e.name == name)
                return e.head;
        throw std::out_of_range("no entity");
    }
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (const Entity& e : entities)
            out.push_back(e.name);
        return out;
    }
};

// A private folder set as TMPDIR for the test's process, so that the temporary files the
// package writer leaves (or does not) can be counted.
class PrivateTmp {
public:
    // The folder member is built before this body runs and removed after the destructor's body, so
    // TMPDIR never names a folder that is already gone. The variable holds for the whole process.
    PrivateTmp() { setenv("TMPDIR", dir.path().c_str(), 1); }
    ~PrivateTmp() { unsetenv("TMPDIR"); }
    // Counts direct children only; what lies inside a subfolder does not add to the number.
    std::size_t entries() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
            ++n;
        return n;
    }
    const std::filesystem::path& path() const { return dir.path(); }

private:
    testsupport::TempDir dir;
};

// Keeps every file a document writes, by path, in writing order.
class MemoryWriter final : public i3s::Writer {
public:
    struct File {
        std::wstring path;
        std::vector<std::uint8_t> bytes;
        bool compress;
        i3s::ReportList reports;
    };
    std::vector<File> files;
    // Set by a test before serializing when it wants the writers to produce reports.
    bool reports = false;

    void open() override {}
    void close() override {}
    using i3s::Writer::writeBinary;
    using i3s::Writer::writeText;
    // Text is stored as bytes and marked uncompressed, so that text and binary files share one
    // list.
    bool writeText(const std::wstring& path, const std::string& text, const i3s::ReportList& r) override {
        files.push_back({path, std::vector<std::uint8_t>(text.begin(), text.end()), false, r});
        return true;
    }
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const i3s::ReportList& r) override {
        files.push_back({path, std::vector<std::uint8_t>(data, data + size), compress, r});
        return size;
    }
    bool reportsEnabled() const override { return reports; }

    std::string text(const std::wstring& path) const {
        // A path written twice is kept twice; this returns the first text.
        for (const File& f : files)
            if (f.path == path)
                return std::string(f.bytes.begin(), f.bytes.end());
        throw std::out_of_range("no file");
    }
    std::vector<std::wstring> paths() const {
        std::vector<std::wstring> out;
        for (const File& f : files)
            out.push_back(f.path);
        return out;
    }
};

// A JSON fragment written by f, as text (f gets an open writer).
template <typename F> std::string jsonOf(F&& f) {
    rapidjson::StringBuffer buffer;
    i3s::JsonWriter json(buffer);
    f(json);
    // The explicit length keeps any zero bytes in the text.
    return std::string(buffer.GetString(), buffer.GetSize());
}

inline std::string hexOf(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : bytes) {
        // The high half of the byte comes first, so 0xA7 gives "a7".
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // following command reads them.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace, which keeps binary data intact. A file that
    // cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The contents a layer's R-tree holds, leaf by leaf in tree order (adding order within a leaf).
inline void collectContents(util::INode<util::AABBox>& node,
                            std::vector<std::shared_ptr<i3s::IMergeableNodeContent>>& out) {
    for (const auto& child : node.childList()) {
        // The dynamic cast tells nodes from entries; whatever is not a node is taken to be an
        // RTreeEntry.
        if (auto* inner = dynamic_cast<util::INode<util::AABBox>*>(child.get()))
            collectContents(*inner, out);
        else
            out.push_back(static_cast<const i3s::RTreeEntry&>(*child).getContent());
    }
}
inline std::vector<std::shared_ptr<i3s::IMergeableNodeContent>> storedContents(i3s::StoreTree& tree) {
    std::vector<std::shared_ptr<i3s::IMergeableNodeContent>> out;
    // The reference cast throws std::bad_cast if the layer uses another kind of store tree.
    collectContents(dynamic_cast<i3s::StoreTreeRTree&>(tree).getRTree().getRoot(), out);
    return out;
}

inline std::string python() {
    return MOX_SYSTEM_PYTHON;
}

// Runs a Python script (its text in a file) with arguments; skips without python3.
inline testsupport::CommandResult runPython(const testsupport::TempDir& dir, const std::string& script,
                                            const std::string& arguments) {
    const auto file = dir.path() / "check.py";
    std::ofstream(file) << script;
    // The arguments are pasted in as they are, so callers must quote paths themselves. Error
    // output is merged in, which lets a failing assertion show the traceback.
    return testsupport::runCommand(python() + " " + testsupport::shellQuote(file.string()) + " " + arguments + " 2>&1");
}

} // namespace i3stest
