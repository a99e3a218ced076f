#pragma once

// The scene layer encoder as a host meets it: the shipped core with the plug-in loaded from the
// plug-in paths, options validated through the encoder information, output through file
// callbacks into a private folder.

#include "OBJExportSupport.h"

#include "mox/Cache.h"
#include "mox/Generate.h"
#include "moxx/URIUtils.h"

#include <functional>

#include <cstdlib>

namespace i3sexport {

using namespace objexport;

inline const wchar_t* const I3S = L"com.vorn.mox.codecs.I3SEncoder";

// The options as a host passes them: validated, then set once more.
inline MapPtr i3sOptions(const Options& set) {
    return hostOptions(I3S, set);
}

// A private TMPDIR for the temporary package files of the run.
struct PrivateTmp {
    PrivateTmp() { setenv("TMPDIR", dir.path().c_str(), 1); }
    ~PrivateTmp() { unsetenv("TMPDIR"); }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
    }
    testsupport::TempDir dir;
};

struct I3SExport {
    explicit I3SExport(const std::string& rules = BOX_RULES)
        : ruleBytes(testsupport::lbc::assemble(rules)),
          resolveMap(makeResolveMap(
              {{L"rules.lbc",
                moxx::URIUtils::createMemoryURI(ruleBytes.data(), ruleBytes.size(), L".lbc")->getWideString()}})),
          emptyAttributes(BuilderPtr(mox::AttributeMapBuilder::create())->createAttributeMap()), output(folder.path()) {
    }

    // Serves the file as the texture key "tex.jpg" of the lots that textured() names.
    void addTexture(const fs::path& file) {
        resolveMap = makeResolveMap(
            {{L"rules.lbc",
              moxx::URIUtils::createMemoryURI(ruleBytes.data(), ruleBytes.size(), L".lbc")->getWideString()},
             {L"tex.jpg", moxx::URIUtils::createFileURI(file.wstring())->getWideString()}});
    }

    mox::Status run(const std::vector<Lot>& lots, const Options& set = {}, mox::Callbacks* callbacks = nullptr) {
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        std::vector<MapPtr> attributes;
        const moxx::MOXUtils::ObjectPtr<mox::CacheObject> cache(
            mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
        for (std::size_t i = 0; i < lots.size(); ++i) {
            const Lot& lot = lots[i];
            mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
            builder->setGeometry(lot.coords.data(), lot.coords.size(), lot.indices.data(), lot.indices.size(),
                                 lot.counts.data(), lot.counts.size(), nullptr, 0);
            if (textured && textured(i)) {
                const double uvs[] = {0, 0, 0, 1, 1, 1, 1, 0};
                builder->setUVs(uvs, 8, lot.indices.data(), lot.indices.size(), lot.counts.data(), lot.counts.size(),
                                0);
                const wchar_t* keys[] = {L"tex.jpg"};
                builder->resolveTextures(keys, 1, nullptr, 1, resolveMap.get(), cache.get());
            }
            BuilderPtr a(mox::AttributeMapBuilder::createFromAttributeMap(emptyAttributes.get()));
            if (layerOf)
                a->setString(L"/enc/layerUID", layerOf(i).c_str());
            attributes.emplace_back(a->createAttributeMap());
            builder->setAttributes(lot.ruleFile.c_str(), L"Lot", 0, lot.name.c_str(), attributes.back().get(),
                                   resolveMap.get());
            shapes.emplace_back(builder->createInitialShapeAndReset());
            builder->destroy();
            raw.push_back(shapes.back().get());
        }
        const MapPtr options = i3sOptions(set);
        const wchar_t* ids[] = {I3S};
        const mox::AttributeMap* optionList[] = {options.get()};
        BuilderPtr generateOptions(mox::AttributeMapBuilder::create());
        if (workers >= 0)
            generateOptions->setInt(L"numberWorkerThreads", workers);
        const MapPtr generateMap(generateOptions->createAttributeMap());
        return mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList,
                             callbacks != nullptr ? callbacks : &output, cache.get(), nullptr, nullptr,
                             generateMap.get());
    }

    // Per lot index: textured (UVs and the texture "tex.jpg") and its "/enc/layerUID".
    std::function<bool(std::size_t)> textured;
    std::function<std::wstring(std::size_t)> layerOf;
    // The generate call's worker threads; negative: the default.
    std::int32_t workers = -1;

    PrivateTmp tmp;
    testsupport::TempDir folder;
    std::vector<std::uint8_t> ruleBytes;
    ResolveMapPtr resolveMap;
    MapPtr emptyAttributes;
    FileRecorder output;
};

} // namespace i3sexport
