#pragma once

// The scene layer encoder as a host meets it: the shipped core with the plug-in loaded from the
// plug-in paths, options validated through the encoder information, output through file
// callbacks into a private folder.

#include "OBJExportSupport.h"

#include "mox/Generate.h"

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

    mox::Status run(const std::vector<Lot>& lots, const Options& set = {}, mox::Callbacks* callbacks = nullptr) {
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        for (const Lot& lot : lots) {
            mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
            builder->setGeometry(lot.coords.data(), lot.coords.size(), lot.indices.data(), lot.indices.size(),
                                 lot.counts.data(), lot.counts.size(), nullptr, 0);
            builder->setAttributes(lot.ruleFile.c_str(), L"Lot", 0, lot.name.c_str(), emptyAttributes.get(),
                                   resolveMap.get());
            shapes.emplace_back(builder->createInitialShapeAndReset());
            builder->destroy();
            raw.push_back(shapes.back().get());
        }
        const MapPtr options = i3sOptions(set);
        const wchar_t* ids[] = {I3S};
        const mox::AttributeMap* optionList[] = {options.get()};
        return mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList,
                             callbacks != nullptr ? callbacks : &output, nullptr, nullptr, nullptr, nullptr);
    }

    PrivateTmp tmp;
    testsupport::TempDir folder;
    std::vector<std::uint8_t> ruleBytes;
    ResolveMapPtr resolveMap;
    MapPtr emptyAttributes;
    FileRecorder output;
};

} // namespace i3sexport
