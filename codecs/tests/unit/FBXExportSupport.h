/*
 * Exports FBX in memory and gives tests the means to inspect the result. A Generation turns Lots
 * into initial shapes, resolves rules and assets through memory URIs and calls mox::generate,
 * which reports to a MemoryRecorder. The recorder keeps each opened stream's bytes, so a test can
 * pass them to ReadBack for the decoder's view or to expectReadersAccept for all three readers.
 * StringStream and CacheContext stand in for the stream and the context where code is driven
 * without a full export.
 */
#pragma once

// FBX exports through mox::generate in-process: assembled rules and assets served from memory,
// output streams kept as bytes with their own positions, and the three readers of a written
// file: the decoder's file layer, codecs/tests/data/read_fbx.py and assimp.

#include "UnitSupport.h"

#include "fbx/file/Records.h"
#include "fbx/file/Scene.h"
#include "fbx/file/Stream.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "moxx/GenerateContext.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fbxtest {

using namespace codecstest;

// The same id selects the encoder in generate and names it for hostOptions, so the options belong
// to the encoder that runs.
inline const wchar_t* const FBX = L"com.vorn.mox.codecs.FBXEncoder";

// Output callbacks that keep every stream as bytes with its own position and record the calls.
class MemoryRecorder final : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    // Handle n refers to streams[n - 1]. Entries are not removed on close, so the bytes stay
    // available after the export.
    struct Stream {
        std::wstring name;
        std::string bytes;
        // Where the next write lands. It may lie before the end of the bytes after a seek.
        std::uint64_t position = 0;
        // Filled by close, so it is empty while the stream is open.
        std::vector<std::size_t> indices;
        bool closed = false;
    };
    // One logStats call, with its values and map copied so that they can be read after the export.
    struct Statistics {
        mox::ContentType type;
        std::vector<std::size_t> indices;
        MapPtr map;
    };

    bool seekable = true;
    std::set<std::wstring> existing;           // names that open refuses with 7 under CREATE_NEW
    std::size_t failWriteAt = std::size_t(-1); // the write (0-based) from which writes fail
    std::uint64_t tellOffset = 0;              // added to every position the callbacks report
    std::vector<Stream> streams;
    std::vector<std::wstring> calls; // "open <name> <type> <mode>", "write <n>", "seek", "tell", ...
    // One entry per successful write over all streams. Its length is also the counter that
    // failWriteAt is compared with.
    std::vector<std::size_t> writeSizes;
    std::vector<Statistics> statistics;
    std::vector<std::wstring> generateErrors;
    std::vector<std::wstring> assetErrors; // asset and rule errors
    std::wstring failStream;               // writes into the stream of that name fail

    // Returns the first stream of that name, or null. The pointer refers into the vector, so a
    // later open may invalidate it.
    const Stream* find(const std::wstring& name) const {
        for (const Stream& s : streams)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    // Lists names in the order of opening. A refused open adds no stream and so is missing here.
    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (const Stream& s : streams)
            out.push_back(s.name);
        return out;
    }

    bool supportsSeeking() const override { return seekable; }
    std::uint64_t open(const wchar_t*, mox::ContentType type, const wchar_t* name, StringEncoding, OpenMode mode,
                       mox::Status* status) override {
        // Recorded before the refusal below, so that tests can see refused attempts too.
        calls.push_back(L"open " + std::wstring(name) + L" " + std::to_wstring(type) + L" " + std::to_wstring(mode));
        if (mode == OPENMODE_CREATE_NEW && existing.count(name) != 0) {
            *status = mox::STATUS_FILE_ALREADY_EXISTS;
            return 0;
        }
        streams.push_back({name, {}, 0, {}, false});
        *status = mox::STATUS_OK;
        // The size after the insertion is the handle: the first stream gets 1, the second 2. That
        // leaves 0 for a refused open.
        return streams.size();
    }
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        // Failed writes add nothing to writeSizes, so once the limit is reached every later write
        // fails as well. With failWriteAt 2, writes 0 and 1 succeed and the third finds size 2 and
        // is refused. A refused write is not recorded in calls either.
        if (writeSizes.size() >= failWriteAt || streams.at(handle - 1).name == failStream)
            return mox::STATUS_FILE_WRITE_FAILED;
        writeSizes.push_back(size);
        calls.push_back(L"write");
        Stream& s = streams.at(handle - 1);
        // Grows the bytes only when the write passes their end, so seeking back and patching keeps
        // what follows. With 10 bytes, position 4 and size 3, bytes 4 to 6 are replaced and the
        // length stays 10. A position beyond the end leaves a gap of zero bytes.
        if (s.bytes.size() < s.position + size)
            s.bytes.resize(s.position + size);
        std::copy(bytes, bytes + size, s.bytes.begin() + static_cast<std::ptrdiff_t>(s.position));
        s.position += size;
        return mox::STATUS_OK;
    }
    // Goes through write, so text counts towards failWriteAt and appears in calls as "write". The
    // size recorded is that of the UTF-8 bytes, not of the characters.
    mox::Status writeString(std::uint64_t handle, const wchar_t* text) override {
        const std::string bytes = util::StringUtils::toUTF8(std::wstring(text));
        return write(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    mox::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        calls.push_back(L"seek");
        Stream& s = streams.at(handle - 1);
        // Positions from the beginning include tellOffset, as tell reported them, so it is taken
        // off again. With tellOffset 100 and position 40, tell gives 140, and seeking to 140 from
        // the beginning yields -100 + 140 = 40. The other two origins are relative to real
        // positions and need no correction.
        const std::int64_t base = origin == SO_BEGIN     ? -static_cast<std::int64_t>(tellOffset)
                                  : origin == SO_CURRENT ? static_cast<std::int64_t>(s.position)
                                                         : static_cast<std::int64_t>(s.bytes.size());
        s.position = static_cast<std::uint64_t>(base + offset);
        return mox::STATUS_OK;
    }
    std::uint64_t tell(std::uint64_t handle, mox::Status* status) override {
        calls.push_back(L"tell");
        if (status != nullptr)
            *status = mox::STATUS_OK;
        return streams.at(handle - 1).position + tellOffset;
    }
    mox::Status logStats(std::uint64_t, const std::size_t* values, std::size_t count, mox::ContentType type,
                         const mox::AttributeMap* map) override {
        calls.push_back(L"logStats " + std::to_wstring(type));
        // Rebuilds the map through a builder so that the statistics own their copy and do not
        // depend on the caller's map.
        BuilderPtr copy(mox::AttributeMapBuilder::createFromAttributeMap(map));
        // A null value array gives an empty range whatever the count says.
        statistics.push_back({type, std::vector<std::size_t>(values, values + (values != nullptr ? count : 0)),
                              MapPtr(copy->createAttributeMap())});
        return mox::STATUS_OK;
    }
    mox::Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) override {
        calls.push_back(L"close");
        Stream& s = streams.at(handle - 1);
        // Null indices are treated as an empty list, as in logStats.
        s.indices.assign(indices, indices + (indices != nullptr ? count : 0));
        s.closed = true;
        return mox::STATUS_OK;
    }
    mox::Status assetError(std::size_t, mox::LumoErrorLevel, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override {
        // Stored as "key uri message". A null part becomes empty but its separating space stays.
        assetErrors.push_back(std::wstring(key != nullptr ? key : L"") + L" " + (uri != nullptr ? uri : L"") + L" " +
                              (message != nullptr ? message : L""));
        return mox::STATUS_OK;
    }
    mox::Status lumoError(std::size_t, std::int32_t, mox::LumoErrorLevel, std::int32_t, std::int32_t,
                          const wchar_t* message) override {
        // Goes into the same list as the asset errors, but as the bare message without key and
        // uri.
        assetErrors.push_back(message != nullptr ? message : L"");
        return mox::STATUS_OK;
    }
    mox::Status generateError(std::size_t index, mox::Status status, const wchar_t* message) override {
        // Stored as "index status message", with the status as its number.
        generateErrors.push_back(std::to_wstring(index) + L" " + std::to_wstring(status) + L" " + message);
        return mox::STATUS_OK;
    }
};

// One initial shape: name, footprint faces, optional hole list and UV sets (set index, u v pairs
// with the footprint's indices), and a colour-map texture key.
struct Lot {
    std::wstring name;
    // Vertices as x y z triples, which indices refer to.
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    // The number of corners per face. They add up to the length of indices: quadLot has one count
    // of 4 for its four indices.
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> holes = {};
    std::vector<std::pair<std::uint32_t, std::vector<double>>> uvSets = {};
    // One key for the whole footprint. When empty, no texture is resolved from it.
    std::wstring texture = {};
    std::wstring ruleFile = {}; // empty: the run's rule key
    // Several colour-map keys, one picked per face.
    std::vector<std::wstring> textures = {};
    // One entry per face, each an index into textures.
    std::vector<std::uint32_t> faceTextures = {};
};

// An assembled rule file to serve as an asset.
inline std::pair<std::wstring, std::string> ruleAsset(const std::wstring& key, const std::string& text) {
    // The assembled bytes are binary. Building the string from a range keeps zero bytes that a C
    // string would end at.
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(text);
    return {key, std::string(bytes.begin(), bytes.end())};
}

inline std::string fixedText(double value) {
    std::ostringstream text;
    // Fixed notation keeps an exponent out of the rule text: 0.0000001 would otherwise print as
    // 1e-07. The 20 decimals keep small values, but anything that rounds to zero there is lost.
    text << std::fixed << std::setprecision(20) << value;
    return text.str();
}

// A rule that sets float material attributes and then string ones.
inline std::string materialRules(const std::vector<std::pair<std::string, double>>& floats,
                                 const std::vector<std::pair<std::string, std::string>>& strings = {}) {
    std::string code;
    // Pushes the key and the number, then calls the set variant whose signature ends in a double.
    // The key is pasted in unescaped, so it must not contain a quote.
    for (const auto& [key, value] : floats)
        code += "    ldc \"" + key + "\"\n    ldc2_w " + fixedText(value) +
                "\n    invokestatic builtin:set(Ljava/lang/String;D)V\n";
    // The same sequence with the variant that takes two strings. These come after all floats, so a
    // string attribute can rely on the floats being set.
    for (const auto& [key, value] : strings)
        code += "    ldc \"" + key + "\"\n    ldc \"" + value +
                "\"\n    invokestatic builtin:set(Ljava/lang/String;Ljava/lang/String;)V\n";
    return ruleFile(code);
}

inline Lot quadLot(const std::wstring& name, double x = 0, double z = 0) {
    // A unit square on the ground with its corner at (x, 0, z). The corners run (0,0), (0,1),
    // (1,1), (1,0) in x and z, which makes the face normal point along positive y. Neighbours stay
    // apart when x or z differs by more than 1.
    return Lot{name, {x, 0, z, x, 0, z + 1, x + 1, 0, z + 1, x + 1, 0, z}, {0, 1, 2, 3}, {4}};
}

using Options = std::function<void(mox::AttributeMapBuilder&)>;

inline MapPtr hostOptions(const Options& set) {
    // Qualified because this function hides the one of the same name from codecstest.
    return codecstest::hostOptions(FBX, set);
}

// A rule served as "rules.lbc" and assets served under their keys from memory.
class Generation {
public:
    explicit Generation(const std::string& rules = FOOTPRINT_RULES,
                        const std::vector<std::pair<std::wstring, std::string>>& assets = {})
        : ruleBytes(testsupport::lbc::assemble(rules)), assetBytes(assets) {
        // The URIs are made from the members, not from the parameters, so the bytes behind them
        // live as long as this object.
        std::vector<std::pair<std::wstring, std::wstring>> entries{
            {L"rules.lbc",
             moxx::URIUtils::createMemoryURI(ruleBytes.data(), ruleBytes.size(), L".lbc")->getWideString()}};
        for (const auto& [key, bytes] : assetBytes) {
            // The extension is passed with its dot: "brick.png" gives ".png", and a key without a
            // dot gives an empty one.
            const std::size_t dot = key.rfind(L'.');
            entries.emplace_back(key, memoryURI(bytes, dot == std::wstring::npos ? L"" : key.substr(dot)));
        }
        resolveMap = makeResolveMap(entries);
        emptyAttributes = MapPtr(BuilderPtr(mox::AttributeMapBuilder::create())->createAttributeMap());
    }

    // Builds one initial shape per lot, in order, so the indices in the recorder match positions
    // in lots. ruleKey applies to lots without a rule file of their own; a key the resolve map
    // lacks lets a test provoke a failed rule run. Failed builder calls are reported as test
    // failures without stopping the run.
    mox::Status run(const std::vector<Lot>& lots, MemoryRecorder& output, const Options& set = {},
                    const std::wstring& ruleKey = L"rules.lbc") {
        // shapes owns the objects and raw only borrows them for the array that generate takes, so
        // both have to last until generate returns.
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        for (const Lot& lot : lots) {
            mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
            // An empty hole list is passed as null with length 0.
            EXPECT_EQ(builder->setGeometry(lot.coords.data(), lot.coords.size(), lot.indices.data(), lot.indices.size(),
                                           lot.counts.data(), lot.counts.size(),
                                           lot.holes.empty() ? nullptr : lot.holes.data(), lot.holes.size()),
                      mox::STATUS_OK);
            // The UV sets reuse the footprint's indices and counts, so uvs needs one pair per
            // footprint vertex. Inside this loop, set is the UV set's index and hides the options
            // parameter of the same name.
            for (const auto& [set, uvs] : lot.uvSets)
                EXPECT_EQ(builder->setUVs(uvs.data(), uvs.size(), lot.indices.data(), lot.indices.size(),
                                          lot.counts.data(), lot.counts.size(), set),
                          mox::STATUS_OK);
            if (!lot.texture.empty()) {
                const wchar_t* keys[] = {lot.texture.c_str()};
                // The null face list makes no choice per face, since there is only one key to
                // choose.
                EXPECT_EQ(builder->resolveTextures(keys, 1, nullptr, lot.counts.size(), resolveMap.get(), cache.get()),
                          mox::STATUS_OK);
            }
            if (!lot.textures.empty()) {
                // Borrows the strings of the lot, which stay unchanged during the call.
                std::vector<const wchar_t*> keys;
                for (const std::wstring& key : lot.textures)
                    keys.push_back(key.c_str());
                EXPECT_EQ(builder->resolveTextures(keys.data(), keys.size(), lot.faceTextures.data(),
                                                   lot.faceTextures.size(), resolveMap.get(), cache.get()),
                          mox::STATUS_OK);
            }
            // The lot's name becomes the shape's name, which shows up again in file names such as
            // base_name_a.fbx and in group nodes.
            builder->setAttributes(lot.ruleFile.empty() ? ruleKey.c_str() : lot.ruleFile.c_str(), L"Lot", 0,
                                   lot.name.c_str(), emptyAttributes.get(), resolveMap.get());
            shapes.emplace_back(builder->createInitialShapeAndReset());
            builder->destroy();
            raw.push_back(shapes.back().get());
        }
        // Kept in a local because optionList holds only a raw pointer to it during generate.
        const MapPtr options = hostOptions(set);
        // Ids and options run in parallel, one options map for each encoder id.
        const wchar_t* ids[] = {FBX};
        const mox::AttributeMap* optionList[] = {options.get()};
        return mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList, &output, cache.get(), nullptr,
                             nullptr, nullptr);
    }

private:
    // The byte members stand before the resolve map because members are destroyed in reverse
    // order: the map goes first, then the bytes its URIs were made from.
    std::vector<std::uint8_t> ruleBytes;
    std::vector<std::pair<std::wstring, std::string>> assetBytes;
    ResolveMapPtr resolveMap;
    MapPtr emptyAttributes;
    // Shared by the runs, so that every use of an asset is one object.
    moxx::MOXUtils::ObjectPtr<mox::CacheObject> cache{mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT)};
};

// The name of the first stream with that extension, empty when there is none.
inline std::wstring streamWithExtension(const MemoryRecorder& out, const std::wstring& extension) {
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // extension. It is strict, so a file called just ".png" does not match ".png".
    for (const MemoryRecorder::Stream& s : out.streams)
        if (s.name.size() > extension.size() &&
            s.name.compare(s.name.size() - extension.size(), extension.size(), extension) == 0)
            return s.name;
    return {};
}

// A stream into a byte string with its own position; reports positions shifted by base.
class StringStream final : public fbx::Stream {
public:
    std::string bytes;
    // Imitates a stream that starts in the middle of something larger. With base 1000 and position
    // 20, getPosition reports 1020, and setPosition(1020) leads back to 20.
    std::int64_t base = 0;
    std::size_t position = 0;
    int state = 2;
    // Set by a test to simulate an error. Writes still store their bytes meanwhile; only getError
    // reports it, until clearError resets it.
    bool failed = false;

    int getState() override { return state; }
    bool open(void*) override {
        state = OPEN;
        return true;
    }
    bool close() override {
        state = CLOSED;
        return true;
    }
    bool flush() override { return true; }
    std::size_t write(const void* data, std::size_t size) override {
        // Overwrites in place and grows only past the end, so values patched in after a seek do
        // not cut off the rest.
        if (bytes.size() < position + size)
            bytes.resize(position + size);
        std::memcpy(bytes.data() + position, data, size);
        position += size;
        return size;
    }
    // The stream is for writing only, so a read delivers nothing.
    std::size_t read(void*, std::size_t) override { return 0; }
    int getReaderID() const override { return -1; }
    int getWriterID() const override { return -1; }
    // The origin argument is ignored: callers must pass an absolute offset that includes base.
    void seek(std::int64_t offset, int) override { position = static_cast<std::size_t>(offset - base); }
    std::int64_t getPosition() const override { return base + static_cast<std::int64_t>(position); }
    void setPosition(std::int64_t p) override { position = static_cast<std::size_t>(p - base); }
    int getError() const override { return failed ? 1 : 0; }
    void clearError() override { failed = false; }
};

// A generate context that only carries the cache.
struct CacheContext final : moxx::GenerateContext {
    // Assigned in the body because an inherited member cannot stand in the initialiser list.
    explicit CacheContext(mox::Cache* c) { cache = c; }
};

// The bytes of the first ".fbx" stream (texture files may come first).
inline std::string fbxBytes(const MemoryRecorder& out) {
    // Returns a copy, so the bytes outlive the recorder. Without a match the test is marked as
    // failed but continues with an empty string.
    for (const MemoryRecorder::Stream& s : out.streams)
        if (s.name.size() > 4 && s.name.compare(s.name.size() - 4, 4, L".fbx") == 0)
            return s.bytes;
    ADD_FAILURE() << "no .fbx stream";
    return {};
}

// A written file read back by the decoder's file layer.
struct ReadBack {
    // Stays complete after construction, because the import consumes a copy. That lets objects
    // look at the records while scene holds the result.
    fbx::Document document;
    // Created up front and so not null even when reading fails. Check ok before relying on its
    // contents.
    std::unique_ptr<fbx::Scene> scene = std::make_unique<fbx::Scene>();
    std::string error;

    explicit ReadBack(const std::string& bytes) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // A file that cannot be parsed is not imported, and error keeps the reason for the caller
        // to print.
        if (!fbx::readDocument(data, bytes.size(), document, error))
            return;
        fbx::Document copy = document;
        fbx::importScene(std::move(copy), "/extracted", *scene, error);
    }
    bool ok() const { return error.empty(); }

    // The Objects children of that record name.
    std::vector<const fbx::Record*> objects(const std::string& name) const {
        // The pointers refer into document and are valid only as long as this object is. Without
        // an Objects record the list is empty.
        std::vector<const fbx::Record*> out;
        if (const fbx::Record* objects = document.find("Objects"))
            for (const fbx::Record& r : objects->children)
                if (r.name == name)
                    out.push_back(&r);
        return out;
    }
    // Every node below the root, depth first, as "depth:name".
    std::vector<std::string> tree() const {
        std::vector<std::string> out;
        // A std::function so that the lambda can call itself by name.
        std::function<void(const fbx::Node&, int)> walk = [&](const fbx::Node& n, int depth) {
            for (const fbx::Node* child : n.children()) {
                // A node is listed before its children. A root with child a that has child box
                // gives "0:a", "1:box"; the root itself is left out.
                out.push_back(std::to_string(depth) + ":" + child->name());
                walk(*child, depth + 1);
            }
        };
        if (scene->root() != nullptr)
            walk(*scene->root(), 0);
        return out;
    }
    const fbx::Node* node(const std::string& name) const {
        const fbx::Node* found = nullptr;
        std::function<void(const fbx::Node&)> walk = [&](const fbx::Node& n) {
            for (const fbx::Node* child : n.children()) {
                // The walk goes on after a match, so the null check is what keeps the first node
                // in depth-first order when names repeat.
                if (child->name() == name && found == nullptr)
                    found = child;
                walk(*child);
            }
        };
        if (scene->root() != nullptr)
            walk(*scene->root());
        return found;
    }
};

// What assimp's raw import reports about a file.
struct AssimpInfo {
    // False when assimp is not installed. The other fields then hold only their defaults and say
    // nothing about the file.
    bool ran = false;
    int exitCode = -1;
    // Stays 0 when the output has no such line, for instance after a failed import.
    std::size_t faces = 0;
    std::size_t embedded = 0;
    std::vector<std::string> materials;
    std::string output;
};

inline AssimpInfo assimpInfo(const std::filesystem::path& file) {
    AssimpInfo info;
    if (!testsupport::haveProgram("assimp"))
        return info;
    info.ran = true;
    // Error output is merged in, so a failing check can print what assimp complained about.
    const testsupport::CommandResult r =
        testsupport::runCommand("assimp info " + testsupport::shellQuote(file.string()) + " -r 2>&1");
    info.exitCode = r.exitCode;
    info.output = r.output;
    std::smatch m;
    // The newline ties the label to the start of a line, so text that merely contains "Faces:"
    // further along is not taken. A line "Faces: 12" gives 12.
    if (std::regex_search(r.output, m, std::regex("\nFaces: +([0-9]+)")))
        info.faces = std::stoul(m[1]);
    if (std::regex_search(r.output, m, std::regex("Textures \\(embed\\.\\): +([0-9]+)")))
        info.embedded = std::stoul(m[1]);
    // Takes the name between the quotes from indented lines such as "    'brick' (prop)", one
    // entry per line in output order.
    const std::regex material("\n +'([^']*)' \\(prop\\)");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), material); it != std::sregex_iterator(); ++it)
        info.materials.push_back((*it)[1]);
    return info;
}

// The outside reader of codecs/tests/data/read_fbx.py: its summary line, or the fault.
inline testsupport::CommandResult pythonRead(const std::filesystem::path& file) {
    // Both paths are quoted for the shell so that blanks in a folder name do not split them.
    return testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                   testsupport::shellQuote(std::string(MOX_CODECS_TEST_DATA) + "/read_fbx.py") + " " +
                                   testsupport::shellQuote(file.string()) + " 2>&1");
}

// A written file checked by all three readers: the file layer reads it, read_fbx.py accepts it,
// and assimp imports it (when installed). The file is left in the folder for further checks.
inline AssimpInfo expectReadersAccept(const std::string& bytes, const std::filesystem::path& folder,
                                      const std::string& name = "out.fbx") {
    // Adds the file name to each failure reported below, which tells several files in one test
    // apart.
    SCOPED_TRACE(name);
    const ReadBack back(bytes);
    EXPECT_TRUE(back.ok()) << back.error;
    const std::filesystem::path file = folder / name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the outside programs open the file. Binary mode prevents newline translation.
    std::ofstream(file, std::ios::binary) << bytes;
    const testsupport::CommandResult python = pythonRead(file);
    EXPECT_EQ(python.exitCode, 0) << python.output;
    // The summary has to start with this version. The space after it keeps a longer number such as
    // 74001 from passing.
    EXPECT_EQ(python.output.rfind("version 7400 ", 0), 0u) << python.output;
    AssimpInfo info = assimpInfo(file);
    if (info.ran) {
        EXPECT_EQ(info.exitCode, 0) << info.output;
    } else if (testsupport::outsideCheckersRequired()) {
        // A missing assimp is a failure only where outside checkers are required. Elsewhere the
        // caller sees ran as false and decides whether to skip.
        ADD_FAILURE() << "assimp not available (CI=true needs every outside checker)";
    }
    return info;
}

// Fails under CI when assimp is missing, else skips the rest of the test.
#define MOX_FBX_NEED_ASSIMP(info)                                                                                      \
    do {                                                                                                               \
        if (!(info).ran)                                                                                               \
            MOX_SKIP_WITHOUT_CHECKER("assimp not available");                                                          \
    } while (false)

} // namespace fbxtest
