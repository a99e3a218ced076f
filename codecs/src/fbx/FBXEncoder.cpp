/*
 * Runs an FBX export in three stages: init checks the output callbacks and builds one state
 * object, encode adds the leaves of one initial shape to the preparator in that state, and finish
 * writes what is still pending. encode cuts a file when the memory budget is reached or when the
 * granularity is one file per start shape; otherwise instances pile up for a later call. A cut
 * goes through buildScene and then exportScene, which empties the per-scene part of the state for
 * the next file. encode uses the state unchecked, so init must have succeeded before it.
 */
#include "fbx/FBXEncoder.h"

#include "common/EncodeFailure.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/LeafPreparation.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeTasks.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"

#include <filesystem>

namespace o = common::options;

// Drops the raw scene pointers together with the manager, so that none is left to dangle. The
// mesh, material, texture file and output file namespaces, the texture file cache, the log and the
// file counter are kept. The two namespaces cleared here must exist, so init has to have created
// them.
void FBXEncodeState::resetScene() {
    surfaceMaterials.clear();
    fileTextures.clear();
    encodedShapeIndices.clear();
    initialShapeNamespace->clear();
    nodeNamespace->clear();
    scene = nullptr;
    manager.reset();
    sceneMeshes.clear();
    meshFills.clear();
    packedAheadBytes = 0;
    geometryMeshIndex.clear();
}

FBXEncoder::FBXEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : common::EncoderBase<FBXEncoder>(id, options, callbacks) {}

FBXEncoder::~FBXEncoder() = default;

bool FBXEncoder::budgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes) {
    if (budgetMegabytes <= 0)
        return false;
    // The cast comes before the product because 2048 MiB is 2147483648 bytes, one more than a
    // signed 32-bit integer holds. The default budget of 500 is reached at exactly 524288000
    // bytes.
    return estimatedBytes >= static_cast<std::uint64_t>(budgetMegabytes) * 1048576u;
}

void FBXEncoder::buildDefaultOptions(mox::AttributeMapBuilder& builder) {
    fbxoptions::buildDefaultOptions(builder);
}

void FBXEncoder::annotateOptions(moxx::EncodeOptionsAnnotator& annotator) {
    fbxoptions::annotateOptions(annotator);
}

void FBXEncoder::init(moxx::GenerateContext& context) {
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    // Binary files patch record offsets after the fact, which needs a sink that can seek.
    if (!callbacks->supportsSeeking() && fbxoptions::readFileType(getOptions()) == FBXEncodeOptions::BINARY)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);

    // The earlier state goes first, so an init that throws further down leaves none behind and
    // finish then returns at once.
    encodeState.reset();
    auto s = std::make_unique<FBXEncodeState>();
    s->encoderId = getID();
    s->callbacks = callbacks;
    s->options = fbxoptions::readOptions(getOptions());
    s->names.setDelimiter(s->options.shapeNameDelimiter);
    s->names.setTextMode(s->options.fileType == FBXEncodeOptions::TEXT);
    s->meshNamespace = s->names.newNamespace();
    s->materialNamespace = s->names.newNamespace();
    s->initialShapeNamespace = s->names.newNamespace();
    s->nodeNamespace = s->names.newNamespace();
    s->textureFileNamespace = s->names.newNamespace();
    s->outputFileNamespace = s->names.newNamespace();
    s->preparator = moxx::EncodePreparator::create(true, s->names, s->meshNamespace, s->materialNamespace, nullptr);
    s->encodeTasks = &context.getEncodeTasks();
    s->preparator->setEncodeTasks(s->encodeTasks);
    s->leafPreparation = common::prepareLeavesAhead(context, s->preparator);
    s->instancesFetched = true;
    s->fileCounter = 0;
    // With an error code, exists returns false on failure instead of throwing, so a temp path that
    // cannot be checked also falls back to the output path.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(s->options.tempPath), error))
        s->options.tempPath = s->options.outputPath;
    encodeState = std::move(s);
}

void FBXEncoder::encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) {
    FBXEncodeState& s = *encodeState;
    const moxx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    try {
        common::addLeaves(context, initialShapeIndex, *s.preparator, s.leafPreparation.get());
    } catch (...) {
        // Only an option that is present, boolean and false lets the exception out. Otherwise the
        // failure is reported and the initial shape itself is added.
        const mox::AttributeMap* options = getOptions();
        if (options != nullptr && options->getType(o::errorFallbackKey().c_str()) == mox::Attributable::PT_BOOL &&
            !options->getBool(o::errorFallbackKey().c_str()))
            throw;
        common::reportEncodeException("FBXEncoder::encode", initialShapeIndex, getCallbacks());
        s.preparator->add(context.getCache(), initialShape, initialShapeIndex);
    }

    // Recorded before any export below, since exportScene hands this list to the stream, which
    // passes it on when the file closes.
    s.encodedShapeIndices.push_back(initialShapeIndex);
    s.instancesFetched = false;
    common::computeOffset(&context, initialShapeIndex, s.options.localOffset, s.preparator.get(), s.offset);

    bool exportNow = false;
    if (s.options.fileGranularity == o::MEMORY_BUDGET)
        exportNow = budgetReached(s.preparator->getMemoryEstimate(false), s.options.memoryBudget);
    else if (s.options.fileGranularity == o::START_SHAPE)
        exportNow = true;
    try {
        if (exportNow || s.options.createShapeGroups)
            fbxencode::buildScene(s, context, initialShape);
        if (exportNow) {
            const wchar_t* name = initialShape->getName();
            const std::wstring shapeName = name != nullptr ? name : L"";
            fbxencode::exportScene(s, &shapeName);
        }
    } catch (...) {
        s.preparator->clear();
        s.instancesFetched = true; // nothing is pending any more
        // The failed scene's statistics must not reach the next file.
        s.log.clear();
        // Leaves the scene null, so that finish has nothing to build or export unless another
        // shape is encoded first.
        s.resetScene();
        throw;
    }
}

void FBXEncoder::finish(moxx::GenerateContext& context) {
    if (!encodeState)
        return;
    FBXEncodeState& s = *encodeState;
    // Two separate tests, because with shape groups encode may have built a scene that has not
    // been exported yet.
    if (!s.instancesFetched)
        fbxencode::buildScene(s, context, nullptr);
    if (s.scene != nullptr)
        fbxencode::exportScene(s, nullptr);
    encodeState.reset();
}
