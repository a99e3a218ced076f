#pragma once

#include "common/EncoderBase.h"
#include "obj/OBJEncoderOptions.h"
#include "obj/OBJFileWriter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class EncodeOptionsAnnotator;
}

// Writes generated models as Wavefront OBJ files and, at the end, one MTL library for all of
// them through the MTL encoder. The state of one export lives from init to finish.
//
// Collecting the leaf shapes of an initial shape needs the encode preparator, which is not part
// of the runtime yet: encode keeps the generic body for now, and files are written from
// finalized instances with writeFile.
class OBJEncoder final : public common::EncoderBase<OBJEncoder> {
public:
    struct ExportState {
        OBJExportOptions options;
        OBJNamePreparator names;
        moxx::NamePreparator::NamespaceInfoPtr groupNamespace;
        moxx::NamePreparator::NamespaceInfoPtr preparatorNamespaces[2];
        moxx::NamePreparator::NamespaceInfoPtr fileNamespace;
        bool nothingPending = true;
        std::vector<std::size_t> shapeIndices;
        std::uint32_t fileCount = 0;
        std::array<double, 3> localOffset{0.0, 0.0, 0.0};
        std::array<double, 3> offset{0.0, 0.0, 0.0};
        OBJMaterialSet materials;
    };

    OBJEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~OBJEncoder() override;

    void init(moxx::GenerateContext& context) override;
    void finish(moxx::GenerateContext& context) override;

    // Starts an export without a generate context (init does this too).
    void beginExport();
    // Writes one OBJ file of the instances: named after the initial shape under START_SHAPE, by
    // the running file count under MEMORY_BUDGET.
    void writeFile(const std::wstring* initialShapeName, const std::vector<OBJInstance>& instances);
    // Has the MTL encoder write every material of the export.
    void writeMaterialLibrary();
    // Ends the export: the material library when files were written with materials.
    void endExport();

    const ExportState* state() const { return exportState.get(); }
    // Whether "errorFallback" is true or absent; false rethrows the exception being handled.
    bool errorFallbackEnabled() const;

    // The memory-budget decision of encode: a budget of 0 or less never splits; otherwise the
    // file is due once the estimate reaches budget x 1,048,576 bytes, computed in 64 bits.
    static bool budgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes);

    static void buildDefaultOptions(mox::AttributeMapBuilder& builder);
    static void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);

private:
    std::unique_ptr<ExportState> exportState;
};
