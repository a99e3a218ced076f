/*
 * Runs one COLLADA export: it collects the leaf shapes of the initial shapes in a preparator,
 * fetches them as instance groups and writes the groups as documents. All methods share the state
 * that beginExport creates and finish destroys, so encode may run only between the two. Content
 * moves in one direction, from the preparator through fetchInstances into the groups, then through
 * writeDocument into a temporary file and on to the callbacks. The fetched flag tells whether the
 * preparator still holds shapes that no group has received.
 */
#include "collada/encoder/ColladaEncoder.h"

#include "collada/encoder/ColladaDocumentOutput.h"
#include "collada/encoder/ColladaEncoderOptions.h"
#include "collada/encoder/ColladaSetAsideTexts.h"
#include "collada/encoder/ColladaXmlText.h"
#include "common/EncodeFailure.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/LeafPreparation.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeTasks.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/ReportingStrategy.h"
#include "moxx/ReportsAccumulator.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

#include <COLLADASWAsset.h>
#include <COLLADASWException.h>
#include <COLLADASWStreamWriter.h>

namespace o = common::options;

// The values fill the fields by position, so their order must follow the declaration of
// ColladaInstance.
ColladaInstance ColladaInstance::from(const moxx::EncodePreparator::FinalizedInstance& record) {
    return ColladaInstance{record.getGeometry(),  record.getMaterials(),      record.getTransformation(),
                           record.getShapeName(), record.getPrototypeIndex(), record.getReports()};
}

// Reads preparationOffset as it stands, so fetchInstances must compute that before it asks for the
// flags. The normal and hole options are cast straight to the preparator's action types, so their
// numbers have to agree with those enumerations.
moxx::EncodePreparator::PreparationFlags ColladaEncodeState::preparationFlags() const {
    moxx::EncodePreparator::PreparationFlags flags;
    // Instanced granularity also merges by material: INSTANCED sets both flags, PER_MATERIAL only
    // the second, and the other values neither.
    flags.instancing(meshGranularity == o::INSTANCED)
        .mergeByMaterial(meshGranularity == o::PER_MATERIAL || meshGranularity == o::INSTANCED)
        .createTextureAtlases(createTextureAtlases)
        .maxAtlasDim(maxAtlasDim)
        .atlasAddWrapBorder(atlasAddWrapBorder)
        .triangulate(triangulateMeshes)
        .offset(preparationOffset.data())
        .processVertexNormals(static_cast<moxx::VertexNormalProcessor::Action>(vertexNormals))
        .mergeVertices(mergeVertices)
        .mergeToleranceVertices(static_cast<float>(vertexPrecision))
        .cleanupVertexNormals(mergeNormals)
        .mergeToleranceNormals(static_cast<float>(normalPrecision))
        .cleanupUVs(mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(texcoordPrecision))
        .processHoles(static_cast<moxx::HoleProcessor::Action>(facesWithHoles));
    return flags;
}

ColladaEncoder::ColladaEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : common::EncoderBase<ColladaEncoder>(id, options, callbacks) {}

ColladaEncoder::~ColladaEncoder() = default;

void ColladaEncoder::buildDefaultOptions(mox::AttributeMapBuilder& builder) {
    colladaoptions::buildDefaultOptions(builder);
}

void ColladaEncoder::annotateOptions(moxx::EncodeOptionsAnnotator& annotator) {
    colladaoptions::annotateOptions(annotator);
}

// Only this entry point supplies the tasks and the leaf preparation. After a bare beginExport both
// stay null, and encode would walk the leaves itself.
void ColladaEncoder::init(moxx::GenerateContext& context) {
    beginExport();
    ColladaEncodeState& s = *encodeState;
    s.tasks = &context.getEncodeTasks();
    s.preparator->setEncodeTasks(s.tasks);
    // Leaf reports are taken one leaf at a time at the shape's turn, so only an export without
    // them has its leaves worked out on the workers.
    if (s.reportMode != ColladaEncodeState::PROPAGATE_TO_LEAF)
        s.leafPreparation = common::prepareLeavesAhead(context, s.preparator);
}

// Builds the new state aside and installs it last, so an exception from reading the options leaves
// the member as it was.
void ColladaEncoder::beginExport() {
    auto s = std::make_unique<ColladaEncodeState>();
    colladaoptions::readOptions(getOptions(), *s);
    s->namePreparator.setDelimiter(s->shapeNameDelimiter);
    s->meshNamespace = std::make_shared<ColladaNamePreparator::NamespaceInfo>();
    s->materialNamespace = std::make_shared<ColladaNamePreparator::NamespaceInfo>();
    s->textureNamespace = s->namePreparator.newNamespace();
    s->fileNamespace = s->namePreparator.newNamespace();
    // The preparator keeps a reference to the name preparator inside the state. Moving the
    // unique_ptr afterwards is harmless because the state itself stays at the same heap address.
    s->preparator =
        moxx::EncodePreparator::create(true, s->namePreparator, s->meshNamespace, s->materialNamespace, nullptr);
    // True means that nothing waits in the preparator, so a finish without any encoded shape
    // fetches and writes nothing.
    s->fetched = true;
    s->documentCounter = 0;
    s->fetchedBytes = 0;
    encodeState = std::move(s);
}

// Adds one initial shape to the pending content and writes a document when the file granularity
// calls for it. Under START_SHAPE that is at every shape with content; under MEMORY_BUDGET it is
// when the estimate reaches the budget; otherwise the content waits for finish.
void ColladaEncoder::encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) {
    ColladaEncodeState& s = *encodeState;
    const moxx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    bool added = false;
    try {
        if (s.leafPreparation)
            added = common::addLeaves(context, initialShapeIndex, *s.preparator, s.leafPreparation.get());
        else
            added = addLeavesWithReports(context, initialShapeIndex);
    } catch (...) {
        // Without the fallback the exception leaves encode unchanged. With it, the failure is
        // reported and the initial shape's own geometry takes the place of the leaves, so the
        // shape counts as added.
        if (!common::readBool(getOptions(), o::errorFallbackKey(), true))
            throw;
        common::reportEncodeException("ColladaEncoder::encode", initialShapeIndex, getCallbacks());
        s.preparator->add(context.getCache(), initialShape, initialShapeIndex);
        added = true;
    }
    // A shape without leaves leaves no trace: it is not listed as written and starts no document,
    // even under START_SHAPE.
    if (!added)
        return;

    s.writtenInitialShapes.push_back(initialShapeIndex);
    s.fetched = false;
    // Has to come before any fetch, since fetchInstances subtracts offsetPoint from the global
    // offset.
    common::computeOffset(&context, initialShapeIndex, s.localOffset, s.preparator.get(), s.offsetPoint);
    const wchar_t* wideName = initialShape->getName();
    const std::string name = util::StringUtils::toUTF8(std::wstring(wideName != nullptr ? wideName : L""));
    // These two cases need a group per initial shape, so the fetch happens now and carries the
    // shape's name. Otherwise shapes gather in the preparator and later share one group without a
    // name.
    if (s.createShapeGroups || s.fileGranularity == o::START_SHAPE)
        fetchInstances(initialShape);

    bool write = s.fileGranularity == o::START_SHAPE;
    // A budget of zero or less sets no limit, and everything goes into the document that finish
    // writes. fetchedBytes is added because groups fetched earlier still wait for the same
    // document.
    if (s.fileGranularity == o::MEMORY_BUDGET && s.memoryBudget > 0) {
        const std::uint64_t estimate =
            static_cast<std::uint64_t>(s.preparator->getMemoryEstimate(false)) + s.fetchedBytes;
        // The budget counts mebibytes: 500 gives 524,288,000 bytes. The 64-bit cast matters from
        // 2048 on, where the product no longer fits 32 signed bits.
        write = estimate >= static_cast<std::uint64_t>(s.memoryBudget) * 1048576u;
    }
    if (!write)
        return;
    // Shapes still in the preparator must become a group before writing, because writeDocument
    // reads only the groups.
    if (!s.fetched)
        fetchInstances(nullptr);
    writeDocument(&name);
}

// The sequential way to collect leaves, used when init prepared none ahead. Without a strategy
// each leaf is added with a null reports pointer.
bool ColladaEncoder::addLeavesWithReports(moxx::GenerateContext& context, std::size_t initialShapeIndex) {
    ColladaEncodeState& s = *encodeState;
    const mox::AttributeMap* attributes = context.getInitialShape(initialShapeIndex)->getAttributeMap();
    std::shared_ptr<moxx::ReportingStrategy> strategy;
    if (s.reportMode == ColladaEncodeState::PROPAGATE_TO_LEAF)
        strategy = moxx::LeafShapeReportingStrategy::create(context, initialShapeIndex,
                                                            moxx::WriteFirstReportsAccumulator::create());
    bool added = false;
    const std::shared_ptr<moxx::LeafIterator> leaves = moxx::LeafIterator::create(context, initialShapeIndex);
    while (const std::shared_ptr<moxx::Shape> leaf = leaves->getNext()) {
        const std::shared_ptr<moxx::Reports> reports =
            strategy ? strategy->getShapeReports(static_cast<std::uint32_t>(leaf->getID()))
                     : std::shared_ptr<moxx::Reports>();
        s.preparator->add(context.getCache(), leaf, attributes, reports);
        added = true;
    }
    return added;
}

void ColladaEncoder::finish(moxx::GenerateContext&) {
    if (!encodeState)
        return;
    // The state goes on every way out, also when the last document fails.
    struct Release {
        // Refers to the member itself, so the reset leaves encodeState null and a second finish
        // returns at its first check.
        std::unique_ptr<ColladaEncodeState>& state;
        ~Release() { state.reset(); }
    } release{encodeState};
    ColladaEncodeState& s = *encodeState;
    if (!s.fetched)
        fetchInstances(nullptr);
    // No groups means that every shape was already written or that none had content, so no empty
    // document is made.
    if (!s.groups.empty())
        writeDocument(nullptr);
}

// The cast also yields null for a null pointer, so absent callbacks and callbacks of another kind
// end in the same status exception.
mox::SimpleOutputCallbacks& ColladaEncoder::outputCallbacks() const {
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    return *callbacks;
}

// Turns everything the preparator holds into one new group, with an empty name when no shape or no
// shape name is given. The callbacks are passed along only when a log is wanted.
void ColladaEncoder::fetchInstances(const mox::InitialShape* initialShape) {
    ColladaEncodeState& s = *encodeState;
    // Taken before the fetch, while the content is still in the preparator, so that later budget
    // checks can count it.
    s.fetchedBytes += s.preparator->getMemoryEstimate(false);
    InstanceGroup& group = s.groups.emplace_back();
    if (initialShape != nullptr && initialShape->getName() != nullptr)
        group.name = util::StringUtils::toUTF8(std::wstring(initialShape->getName()));
    // Moves the geometry by the global offset less the reference point: with a global offset of 10
    // and a point at 4 on one axis, the shift there is 6.
    for (std::size_t i = 0; i < 3; ++i)
        s.preparationOffset[i] = s.globalOffset[i] - s.offsetPoint[i];
    std::vector<moxx::EncodePreparator::FinalizedInstance> records;
    s.preparator->fetchFinalizedInstances(records, s.preparationFlags(), s.writeLog ? &outputCallbacks() : nullptr);
    group.instances.reserve(records.size());
    for (const auto& record : records)
        group.instances.push_back(ColladaInstance::from(record));
    s.fetched = true;
}

void ColladaEncoder::writeDocument(const std::string* initialShapeName) {
    ColladaEncodeState& s = *encodeState;
    // The collected content is done with on every way out; the counter grows only for a
    // document written or skipped.
    struct Reset {
        // Declared before the callbacks are looked up, so even that exception clears the groups.
        // After a failed open, write or close, counted stays false and the next document gets the
        // same counter value.
        ColladaEncodeState& s;
        bool counted = false;
        ~Reset() {
            s.fetchedBytes = 0;
            s.groups.clear();
            s.writtenInitialShapes.clear();
            if (counted)
                ++s.documentCounter;
        }
    } reset{s};
    mox::SimpleOutputCallbacks& callbacks = outputCallbacks();

    std::wstring fileName;
    const std::wstring suffix = L".dae";
    const std::wstring shapeName = util::StringUtils::fromUTF8(initialShapeName != nullptr ? *initialShapeName : "");
    common::makeUniqueName(fileName, s.baseName, &suffix, s.fileGranularity, s.documentCounter, &shapeName,
                           s.namePreparator, s.fileNamespace);

    mox::Status status = mox::STATUS_OK;
    s.outputHandle =
        callbacks.open(getID().c_str(), mox::CT_GEOMETRY, fileName.c_str(), mox::SimpleOutputCallbacks::SE_UTF8,
                       s.skipExistingFiles ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW
                                           : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS,
                       &status);
    // Can follow from OPENMODE_CREATE_NEW when existing files are to be skipped. Nothing was
    // opened, so nothing is closed, but the document counts and the next one gets the next counter
    // value.
    if (status == mox::STATUS_FILE_ALREADY_EXISTS) {
        moxx::LogWarning("Encoder '%s' : must not override, skipping write operation of '%s'.") % getID() % fileName;
        reset.counted = true;
        return;
    }
    if (status != mox::STATUS_OK) {
        moxx::LogError("Encoder '%s' : failed to open file/block '%s'.") % getID() % fileName;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }
    // The indices tell close which initial shapes this document holds; an empty list is passed as
    // null with a count of 0.
    const std::size_t* indices = s.writtenInitialShapes.empty() ? nullptr : s.writtenInitialShapes.data();
    const std::size_t count = s.writtenInitialShapes.size();
    try {
        writeAndForward(callbacks, fileName);
    } catch (...) {
        // The entity is closed on every way out; the failure still leaves.
        callbacks.close(s.outputHandle, indices, count);
        throw;
    }
    // A failed close fails the document too, although all its bytes were handed over before.
    if (callbacks.close(s.outputHandle, indices, count) != mox::STATUS_OK) {
        moxx::LogError("Encoder '%s' : failed to close file/block '%s'.") % getID() % fileName;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }
    reset.counted = true;
}

// Works in two phases that must not overlap: the stream writer fills the temporary file while long
// value lists go to setAside, then both are joined on the way to the callbacks. The entity must
// already be open, and the caller closes it.
void ColladaEncoder::writeAndForward(mox::SimpleOutputCallbacks& callbacks, const std::wstring& fileName) {
    ColladaEncodeState& s = *encodeState;
    // About what a document's long value lists hold at once while it is written; the rest of its
    // text goes through the file.
    constexpr std::size_t SET_ASIDE_BYTES = std::size_t(64) << 20;
    collada::SetAsideTexts setAside(SET_ASIDE_BYTES);
    UnnamedTemporaryFile file;
    if (!file.valid()) {
        moxx::LogError("Encoder '%s' : cannot create temporary file for '%s'.") % getID() % fileName;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }
    {
        // The inner block ends the writer's life before forwardFile reads. Without it the writer's
        // last buffer could still be missing from the file, and the check for the closing tag
        // would fail.
        std::unique_ptr<COLLADASW::StreamWriter> writer;
        try {
            // The writer accepts only a path, so it opens the same unnamed file a second time
            // through /proc.
            writer = std::make_unique<COLLADASW::StreamWriter>(COLLADABU::NativeString(file.procPath()), true,
                                                               s.colladaVersion == ColladaEncodeState::COLLADA_1_5_0
                                                                   ? COLLADASW::StreamWriter::COLLADA_1_5_0
                                                                   : COLLADASW::StreamWriter::COLLADA_1_4_1);
        } catch (const COLLADASW::StreamWriterException&) {
            moxx::LogError("Encoder '%s' : cannot create temporary file for '%s'.") % getID() % fileName;
            throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
        }
        // Declared after the writer, so it is destroyed first and the state's raw pointers are
        // cleared before the writer goes, also when writing the content throws.
        struct Detach {
            ColladaEncodeState& s;
            ~Detach() {
                s.streamWriter = nullptr;
                s.setAside = nullptr;
            }
        } detach{s};
        s.streamWriter = writer.get();
        s.setAside = &setAside;
        writeDocumentContent(callbacks);
        // Destroying the writer flushes its last buffer into the file.
    }
    SimpleOutputCallbackBufferFlusher flusher(callbacks, s.outputHandle);
    if (!flusher.forwardFile(file.fd(), setAside, s.tasks)) {
        moxx::LogError("Encoder '%s' : failed to write file/block '%s'.") % getID() % fileName;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }
}

// The call order is the element order of the document: asset, libraries, then geometry and scene.
// An empty author or application string is left out, and other texts lose the characters that XML
// forbids.
void ColladaEncoder::writeDocumentContent(mox::SimpleOutputCallbacks& callbacks) {
    ColladaEncodeState& s = *encodeState;
    COLLADASW::StreamWriter& sw = *s.streamWriter;
    sw.startDocument();
    COLLADASW::Asset asset(&sw);
    if (!s.author.empty())
        asset.getContributor().mAuthor = collada::withoutForbiddenCharacters(s.author);
    if (!s.applicationString.empty())
        asset.getContributor().mAuthoringTool = collada::withoutForbiddenCharacters(s.applicationString);
    asset.setUpAxisType(COLLADASW::Asset::Y_UP);
    // The packaged asset writer always writes a unit and leaves its factor uninitialised unless
    // set; one metre per unit is what no unit means.
    asset.setUnit("meter", 1.0);
    asset.add();
    writeMaterialLibraries(s, callbacks);
    writeGeometryAndScene(s, callbacks);
    // The ids refer to elements of this document alone, so the next document has to start with an
    // empty map.
    s.materialIds.clear();
    sw.endDocument();
}
