#pragma once

// OBJ exports through mox::generate with the real plug-in: assembled rules reach the derivation
// through the initial shapes' resolve maps, the output callbacks write files into a private
// folder and record what the host hears (generate errors, statistics, the folder at each
// progress call), and outside readers check every OBJ/MTL pair written.

#include "CodecsTestSupport.h"
#include "OutsideReaders.h"

#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "moxx/URIUtils.h"

#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace objexport {

using namespace codecstest;
namespace fs = std::filesystem;

inline const wchar_t* const OBJ_ENCODER = L"com.vorn.mox.codecs.OBJEncoder";

// Output callbacks writing files below a folder, recording the rest.
class FileRecorder final : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    struct GenerateError {
        std::size_t index;
        mox::Status status;
        std::wstring message;
    };
    struct Statistics {
        mox::ContentType type;
        std::vector<std::size_t> indices;
        MapPtr map;
    };

    explicit FileRecorder(const fs::path& folder)
        : folder(folder), files(mox::FileOutputCallbacks::create(folder.wstring().c_str(), SE_UTF8, nullptr, nullptr)) {
    }
    ~FileRecorder() override {
        if (files != nullptr)
            files->destroy();
    }
    FileRecorder(const FileRecorder&) = delete;
    FileRecorder& operator=(const FileRecorder&) = delete;

    std::vector<GenerateError> errors;
    std::vector<Statistics> statistics;
    // The files of the folder at each progress call.
    std::vector<std::vector<std::string>> filesAtProgress;

    std::vector<std::string> folderFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool supportsSeeking() const override { return files->supportsSeeking(); }
    std::uint64_t open(const wchar_t* id, mox::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, mox::Status* status) override {
        return files->open(id, type, name, encoding, mode, status);
    }
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        return files->write(handle, bytes, size);
    }
    mox::Status writeString(std::uint64_t handle, const wchar_t* text) override {
        return files->writeString(handle, text);
    }
    mox::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        return files->seek(handle, offset, origin);
    }
    std::uint64_t tell(std::uint64_t handle, mox::Status* status) override { return files->tell(handle, status); }
    mox::Status logStats(std::uint64_t, const std::size_t* values, std::size_t count, mox::ContentType type,
                         const mox::AttributeMap* map) override {
        BuilderPtr copy(mox::AttributeMapBuilder::createFromAttributeMap(map));
        statistics.push_back({type, std::vector<std::size_t>(values, values + (values != nullptr ? count : 0)),
                              MapPtr(copy->createAttributeMap())});
        return mox::STATUS_OK;
    }
    mox::Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) override {
        return files->close(handle, indices, count);
    }

    Continuation progress(float) override {
        filesAtProgress.push_back(folderFiles());
        return CONTINUE;
    }
    mox::Status generateError(std::size_t index, mox::Status status, const wchar_t* message) override {
        errors.push_back({index, status, message != nullptr ? message : L""});
        return mox::STATUS_OK;
    }

private:
    fs::path folder;
    mox::FileOutputCallbacks* files;
};

// One initial shape: a name, its footprint polygons and the rule file key it names.
struct Lot {
    std::wstring name;
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> counts;
    std::wstring ruleFile = L"rules.lbc";
    // With a texture key: one u, v pair per corner and the texture as the colour map of every face.
    std::wstring texture = {};
    std::vector<double> uvs = {};
    // With a key: the geometry is that asset, resolved through the export's cache (so that
    // encoders that instance assets see it as one).
    std::wstring geometryKey = {};
};

// A unit quad in the ground plane with its first corner at (x, 0, z).
inline Lot quadLot(const std::wstring& name, double x = 0, double z = 0) {
    return Lot{name, {x, 0, z, x, 0, z + 1, x + 1, 0, z + 1, x + 1, 0, z}, {0, 1, 2, 3}, {4}};
}

// n x n unit quads sharing their corners.
inline Lot gridLot(const std::wstring& name, std::uint32_t n) {
    Lot lot{name, {}, {}, {}};
    for (std::uint32_t i = 0; i <= n; ++i)
        for (std::uint32_t j = 0; j <= n; ++j)
            lot.coords.insert(lot.coords.end(), {double(i), 0.0, double(j)});
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t a = i * (n + 1) + j;
            lot.indices.insert(lot.indices.end(), {a, a + 1, a + n + 2, a + n + 1});
            lot.counts.push_back(4);
        }
    return lot;
}

using Options = std::function<void(mox::AttributeMapBuilder&)>;

// The library started with the plug-in, once per test process: a test starts it first.
struct PluginLibrary : Library {
    PluginLibrary() : Library({L"" MOX_CODECS_DIR}) {}
};

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

// A rule file served under "rules.lbc" (and further assets) and a private output folder (with the
// plug-in started).
class OBJExport {
public:
    explicit OBJExport(const std::string& rules = FOOTPRINT_RULES, const wchar_t* encoder = OBJ_ENCODER,
                       const Entries& assets = {})
        : encoderId(encoder), ruleBytes(testsupport::lbc::assemble(rules)),
          resolveMap(makeResolveMap(withRules(assets, ruleBytes))),
          emptyAttributes(BuilderPtr(mox::AttributeMapBuilder::create())->createAttributeMap()), output(folder.path()) {
    }
    ~OBJExport() {
        if (cache != nullptr)
            cache->destroy();
    }
    OBJExport(const OBJExport&) = delete;
    OBJExport& operator=(const OBJExport&) = delete;

    // Runs one generate request with the encoder. The options are set, validated as a host
    // validates them, then set once more over the result, so that keys the encoder's description
    // does not declare ("errorFallback") reach the encoder as well.
    // Other callbacks than the recorder take its place when given.
    mox::Status run(const std::vector<Lot>& lots, const Options& set = {}, mox::Callbacks* callbacks = nullptr) {
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        for (const Lot& lot : lots) {
            mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
            if (!lot.geometryKey.empty()) {
                if (cache == nullptr)
                    cache = mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT);
                EXPECT_EQ(builder->resolveGeometry(lot.geometryKey.c_str(), resolveMap.get(), cache), mox::STATUS_OK);
            } else {
                EXPECT_EQ(builder->setGeometry(lot.coords.data(), lot.coords.size(), lot.indices.data(),
                                               lot.indices.size(), lot.counts.data(), lot.counts.size(), nullptr, 0),
                          mox::STATUS_OK);
            }
            if (!lot.texture.empty()) {
                EXPECT_EQ(builder->setUVs(lot.uvs.data(), lot.uvs.size(), lot.indices.data(), lot.indices.size(),
                                          lot.counts.data(), lot.counts.size(), 0),
                          mox::STATUS_OK);
                const wchar_t* keys[] = {lot.texture.c_str()};
                EXPECT_EQ(builder->resolveTextures(keys, 1, nullptr, lot.counts.size(), resolveMap.get(), nullptr),
                          mox::STATUS_OK);
            }
            builder->setAttributes(lot.ruleFile.c_str(), L"Lot", 0, lot.name.c_str(), emptyAttributes.get(),
                                   resolveMap.get());
            shapes.emplace_back(builder->createInitialShapeAndReset());
            builder->destroy();
            raw.push_back(shapes.back().get());
        }
        const MapPtr options = encoderOptions(set);
        const wchar_t* ids[] = {encoderId};
        const mox::AttributeMap* optionList[] = {options.get()};
        return mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList,
                             callbacks != nullptr ? callbacks : &output, cache, nullptr, nullptr, nullptr);
    }

    // A written file's text without carriage returns, its creation date masked.
    std::string text(const std::string& name) const {
        std::ifstream in(folder.path() / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string plain;
        for (const char c : bytes.str())
            if (c != '\r')
                plain.push_back(c);
        return std::regex_replace(plain, std::regex("# creation date: [^\n]*"), "# creation date: DATE");
    }

    std::vector<std::string> files() const { return output.folderFiles(); }
    const fs::path& folderPath() const { return folder.path(); }

    // tinyobjloader and assimp read the OBJ file (and the library it names) with the position,
    // normal, texture coordinate, face and corner counts and the material names it holds.
    void expectOutsideReadersAgree(const std::string& name) const {
        SCOPED_TRACE(name);
        const std::string obj = text(name);
        Counts written;
        std::istringstream lines(obj);
        std::string line;
        std::string library;
        const std::regex count("# ([0-9]+) (vertex|vertices|vertex normals?|texture coordinates?|faces?)");
        std::smatch m;
        while (std::getline(lines, line)) {
            if (std::regex_match(line, m, count)) {
                const std::size_t n = std::stoul(m[1]);
                const std::string what = m[2];
                if (what.rfind("vertex normal", 0) == 0)
                    written.normals += n;
                else if (what.rfind("vert", 0) == 0)
                    written.positions += n;
                else if (what.rfind("texture", 0) == 0)
                    written.uvs += n;
                else
                    written.faces += n;
            } else if (line.rfind("f", 0) == 0) {
                std::istringstream corners(line.substr(1));
                std::string corner;
                while (corners >> corner)
                    ++written.corners;
            } else if (line.rfind("mtllib ", 0) == 0) {
                library = line.substr(7);
            }
        }
        if (!library.empty()) {
            std::istringstream mtl(text(library));
            while (std::getline(mtl, line))
                if (line.rfind("newmtl ", 0) == 0)
                    written.materials.push_back(util::StringUtils::fromUTF8(line.substr(7)));
            std::sort(written.materials.begin(), written.materials.end());
        }
        ASSERT_GT(written.faces, 0u);

        Counts tiny = tinyobjCounts(folder.path() / name);
        std::sort(tiny.materials.begin(), tiny.materials.end());
        EXPECT_EQ(tiny, written);
        if (!testsupport::haveProgram("assimp"))
            return;
        Counts assimp = assimpCounts(folder.path() / name);
        std::sort(assimp.materials.begin(), assimp.materials.end());
        EXPECT_EQ(assimp.faces, written.faces);
        EXPECT_EQ(assimp.corners, written.corners);
        EXPECT_EQ(assimp.materials, written.materials);
    }

    testsupport::TempDir folder;
    // The encoder run() runs; other geometry encoders' tests reuse this harness.
    const wchar_t* encoderId;
    std::vector<std::uint8_t> ruleBytes;
    ResolveMapPtr resolveMap;
    MapPtr emptyAttributes;
    FileRecorder output;
    mox::CacheObject* cache = nullptr;

private:
    static Entries withRules(Entries entries, const std::vector<std::uint8_t>& rules) {
        entries.emplace_back(L"rules.lbc",
                             moxx::URIUtils::createMemoryURI(rules.data(), rules.size(), L".lbc")->getWideString());
        return entries;
    }

    MapPtr encoderOptions(const Options& set) const { return hostOptions(encoderId, set); }
};

} // namespace objexport
