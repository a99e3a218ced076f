#pragma once

#include "common/EncoderBase.h"
#include "obj/OBJEncoderOptions.h"
#include "obj/OBJFileWriter.h"

#include "moxx/EncodePreparator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class EncodeOptionsAnnotator;
class EncodeTasks;
class ShapePreparation;
} // namespace moxx

// Writes generated models as Wavefront OBJ files and, at the end, one MTL library for all of
// them through the MTL encoder. The state of one export lives from init to finish.
//
// encode walks the leaf shapes of each initial shape into the encode preparator (the initial
// shape's own geometry instead when its derivation fails and "errorFallback" allows it) and
// writes a file per initial shape (START_SHAPE) or once the preparator's memory estimate reaches
// the budget (MEMORY_BUDGET); finish writes what is still pending, then the library.
class OBJEncoder final : public common::EncoderBase<OBJEncoder> {
public:
    struct ExportState {
        OBJExportOptions options;
        OBJNamePreparator names;
        moxx::NamePreparator::NamespaceInfoPtr groupNamespace;
        moxx::NamePreparator::NamespaceInfoPtr preparatorNamespaces[2];
        moxx::NamePreparator::NamespaceInfoPtr fileNamespace;
        // Borrows the name preparator above, so it is declared (and destroyed) after it.
        std::shared_ptr<moxx::EncodePreparator> preparator;
        bool nothingPending = true;
        // The last initial shape that added geometry: a file still pending in finish under
        // START_SHAPE is named after it.
        std::wstring lastShapeName;
        std::vector<std::size_t> shapeIndices;
        std::uint32_t fileCount = 0;
        std::array<double, 3> localOffset{0.0, 0.0, 0.0};
        std::array<double, 3> offset{0.0, 0.0, 0.0};
        OBJMaterialSet materials;
        // The request's threads for the fetch and the text (null without a generate context).
        moxx::EncodeTasks* tasks = nullptr;
        // Works out each initial shape's leaves on the worker that derived them.
        std::shared_ptr<const moxx::ShapePreparation> leafPreparation;
    };

    OBJEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~OBJEncoder() override;

    void init(moxx::GenerateContext& context) override;
    using common::EncoderBase<OBJEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    // Starts an export without a generate context (init does this too).
    void beginExport();
    // Writes one OBJ file of what the preparator holds (fetched and emptied): named after the
    // initial shape under START_SHAPE, by the running file count under MEMORY_BUDGET.
    void writeFile(const std::wstring* initialShapeName);
    // Writes one OBJ file of the given instances, named as writeFile names it.
    void writeInstances(const std::wstring* initialShapeName, const std::vector<OBJInstance>& instances);
    // Has the MTL encoder write every material of the export.
    void writeMaterialLibrary();
    // Ends the export: the pending file, then the material library when files were written with
    // materials.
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
    mox::SimpleOutputCallbacks& outputCallbacks() const;

    std::unique_ptr<ExportState> exportState;
};
