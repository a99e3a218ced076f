/*
 * Collects the leaves of initial shapes in a preparator and writes them as one or more OBJ files,
 * followed by one material library for all of them. The state of a run lives in exportState: init
 * creates it, encode fills it and finish writes what is left and releases it, so encode must run
 * between the two. A file is written after each shape or whenever the memory budget is reached,
 * depending on the granularity. writeFile turns the collected leaves into instances, and
 * writeInstances names, opens, writes and closes the file. Materials gather across the files until
 * the library is written at the end.
 */
#include "obj/OBJEncoder.h"

#include "common/EncodeFailure.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/HostTextOutput.h"
#include "common/LeafPreparation.h"
#include "common/ReleasedInPieces.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncodeTasks.h"
#include "moxx/ExtensionManager.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"

namespace o = common::options;

namespace {

const wchar_t* const MTL_ENCODER_ID = L"com.vorn.mox.codecs.MTLEncoder";

// Packs the counters of one file into the attribute map for the host's log. texts borrows the
// character pointers of s and serves both string arrays, so it is cleared in between.
moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> statisticsMap(const OBJFileStatistics& s) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    b->setInt(L"Total Polygons", static_cast<std::int32_t>(s.totalPolygons));
    b->setInt(L"Total Meshes", static_cast<std::int32_t>(s.meshNames.size()));
    std::vector<const wchar_t*> texts;
    for (const auto& name : s.meshNames)
        texts.push_back(name.c_str());
    b->setStringArray(L"Name", texts.data(), texts.size());
    b->setIntArray(L"Polygons", s.polygons.data(), s.polygons.size());
    texts.clear();
    for (const auto& name : s.materials)
        texts.push_back(name.c_str());
    b->setStringArray(L"Material", texts.data(), texts.size());
    return moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(b->createAttributeMap());
}

} // namespace

OBJEncoder::OBJEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : common::EncoderBase<OBJEncoder>(id, options, callbacks) {}

OBJEncoder::~OBJEncoder() = default;

// Zero or a negative budget means no limit, so files are then never split by size.
bool OBJEncoder::budgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes) {
    if (budgetMegabytes <= 0)
        return false;
    // Widened before multiplying, because 4096 megabytes already exceed 32 bits. A budget of 2 is
    // reached at 2097152 bytes, the limit itself included.
    return estimatedBytes >= static_cast<std::uint64_t>(budgetMegabytes) * 1048576u;
}

void OBJEncoder::buildDefaultOptions(mox::AttributeMapBuilder& builder) {
    objoptions::buildDefaultOptions(builder);
}

void OBJEncoder::annotateOptions(moxx::EncodeOptionsAnnotator& annotator) {
    objoptions::annotateOptions(annotator);
}

// beginExport has to come first, since it creates the state and the preparator that the following
// lines use.
void OBJEncoder::init(moxx::GenerateContext& context) {
    beginExport();
    exportState->tasks = &context.getEncodeTasks();
    exportState->preparator->setEncodeTasks(exportState->tasks);
    exportState->leafPreparation = common::prepareLeavesAhead(context, exportState->preparator);
}

// Reads the options once for the whole run. File names, mesh groups and the preparator's names get
// separate namespaces from one name preparator. The state is stored only when complete, so an
// exception on the way leaves exportState as it was.
void OBJEncoder::beginExport() {
    auto s = std::make_unique<ExportState>();
    s->options = objoptions::readOptions(getOptions());
    s->names.setDelimiter(s->options.shapeNameDelimiter);
    s->groupNamespace = s->names.newNamespace();
    s->preparatorNamespaces[0] = s->names.newNamespace();
    s->preparatorNamespaces[1] = s->names.newNamespace();
    s->fileNamespace = s->names.newNamespace();
    s->preparator =
        moxx::EncodePreparator::create(true, s->names, s->preparatorNamespaces[0], s->preparatorNamespaces[1], nullptr);
    exportState = std::move(s);
}

// Adds one initial shape to the pending geometry and writes a file when it is due. Shapes that
// yield nothing leave the state untouched.
void OBJEncoder::encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) {
    ExportState& s = *exportState;
    const moxx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    bool added = false;
    try {
        added = common::addLeaves(context, initialShapeIndex, *s.preparator, s.leafPreparation.get());
    } catch (...) {
        // "errorFallback" false lets the failure leave; otherwise the host hears of it and the
        // initial shape's own geometry stands in (after any leaves that came before the failure).
        errorFallbackEnabled();
        common::reportEncodeException("OBJEncoder::encode", initialShapeIndex, getCallbacks());
        s.preparator->add(context.getCache(), initialShape, initialShapeIndex);
        added = true;
    }
    if (!added)
        return;

    // These indices are handed to the host when the file is logged and closed, so they must list
    // just the shapes collected since the last file.
    s.shapeIndices.push_back(initialShapeIndex);
    s.nothingPending = false;
    const wchar_t* name = initialShape->getName();
    s.lastShapeName = name != nullptr ? name : L"";
    common::computeOffset(&context, initialShapeIndex, s.options.localOffsetMode, s.preparator.get(), s.localOffset);

    // With one file per start shape the write follows at once. Otherwise shapes pile up until the
    // preparator's estimate reaches the budget, and what remains is left to endExport.
    if (s.options.fileGranularity != o::START_SHAPE &&
        !budgetReached(s.preparator->getMemoryEstimate(true), s.options.memoryBudget))
        return;
    try {
        writeFile(&s.lastShapeName);
    } catch (...) {
        // writeInstances clears the indices itself, but a failure in writeFile before that call
        // would leave them to be reported with the next file.
        s.shapeIndices.clear();
        throw;
    }
}

void OBJEncoder::finish(moxx::GenerateContext&) {
    endExport();
}

// Writes the last file and then the library. Without a state it does nothing, so a second call is
// harmless. If the last file fails, the exception leaves before the library is written.
void OBJEncoder::endExport() {
    if (!exportState)
        return;
    // The state goes on every way out, also when the last file fails.
    struct Release {
        std::unique_ptr<ExportState>& state;
        ~Release() { state.reset(); }
    } release{exportState};
    ExportState& s = *exportState;
    // The shape name goes along only where a file stands for a single start shape; other files may
    // hold several.
    if (!s.nothingPending)
        writeFile(s.options.fileGranularity == o::START_SHAPE ? &s.lastShapeName : nullptr);
    // Skipped files count too, so the library is also written when existing geometry files were
    // kept.
    if (s.fileCount > 0 && s.options.includeMaterials)
        writeMaterialLibrary();
}

// Call it only inside a catch block: with the option set to false, the bare throw passes on the
// exception being handled, and without one it would end the program. A missing option, or one of
// another type, counts as true.
bool OBJEncoder::errorFallbackEnabled() const {
    const mox::AttributeMap* options = getOptions();
    if (options != nullptr && options->getType(o::errorFallbackKey().c_str()) == mox::Attributable::PT_BOOL &&
        !options->getBool(o::errorFallbackKey().c_str()))
        throw;
    return true;
}

mox::SimpleOutputCallbacks& OBJEncoder::outputCallbacks() const {
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    return *callbacks;
}

// Takes the collected geometry out of the preparator and writes it as one file. initialShapeName
// may be null; it serves only to build the file name.
void OBJEncoder::writeFile(const std::wstring* initialShapeName) {
    ExportState& s = *exportState;
    const OBJExportOptions& opt = s.options;
    // Worked out per file, because encode updates the local offset with each shape it adds: a
    // global 10 and a local 4 move the geometry by 6.
    for (std::size_t i = 0; i < 3; ++i)
        s.offset[i] = opt.globalOffset[i] - s.localOffset[i];
    mox::SimpleOutputCallbacks& callbacks = outputCallbacks();
    moxx::EncodePreparator::PreparationFlags flags;
    // The three precisions belong to vertices, normals and texture coordinates, in this order. The
    // two casts need option values that equal the numbers of the processors' enumerators.
    flags.instancing(false)
        .mergeByMaterial(opt.meshGranularity == common::options::PER_MATERIAL)
        .createTextureAtlases(opt.createAtlases)
        .maxAtlasDim(opt.atlasDimension)
        .atlasAddWrapBorder(opt.atlasWrapBorder)
        .triangulate(opt.triangulate)
        .offset(s.offset.data())
        .processVertexNormals(static_cast<moxx::VertexNormalProcessor::Action>(opt.vertexNormals))
        .mergeVertices(opt.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(opt.precisions[0]))
        .cleanupVertexNormals(opt.mergeNormals)
        .mergeToleranceNormals(static_cast<float>(opt.precisions[1]))
        .cleanupUVs(opt.mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(opt.precisions[2]))
        .processHoles(static_cast<moxx::HoleProcessor::Action>(opt.facesWithHoles));
    std::vector<moxx::EncodePreparator::FinalizedInstance> fetched;
    s.preparator->fetchFinalizedInstances(fetched, flags, opt.writeLog ? &callbacks : nullptr);
    // Set between fetching and writing: if the fetch throws, the geometry still counts as pending
    // and endExport tries again, whereas a failed write is not repeated.
    s.nothingPending = true;
    std::vector<OBJInstance> instances;
    instances.reserve(fetched.size());
    for (const auto& record : fetched)
        instances.push_back(OBJInstance{record.getGeometry(), record.getMaterials()});
    writeInstances(initialShapeName, instances);
    // The records are the geometries' last holders.
    instances.clear();
    common::releaseInPieces(s.tasks, fetched);
}

void OBJEncoder::writeInstances(const std::wstring* initialShapeName, const std::vector<OBJInstance>& instances) {
    ExportState& s = *exportState;
    // Materials are gathered before the file is opened, so those of a skipped file reach the
    // library as well.
    mox::SimpleOutputCallbacks* callbacks = &outputCallbacks();
    if (s.options.includeMaterials)
        for (const OBJInstance& instance : instances)
            for (const auto& material : instance.materials)
                if (material)
                    s.materials.insert(material);

    std::wstring fileName;
    const std::wstring suffix = L".obj";
    // The running file count goes into the name, so it must grow only once a file is finished;
    // Done sees to that.
    common::makeUniqueName(fileName, s.options.baseName, &suffix, s.options.fileGranularity, s.fileCount,
                           initialShapeName, s.names, s.fileNamespace);
    // The shapes are done with on every way out; the file counts when it was written or skipped.
    struct Done {
        ExportState& s;
        bool counted = false;
        ~Done() {
            s.shapeIndices.clear();
            if (counted)
                ++s.fileCount;
        }
    } done{s};

    mox::Status status = mox::STATUS_OK;
    const std::uint64_t handle =
        callbacks->open(getID().c_str(), mox::CT_GEOMETRY, fileName.c_str(), mox::SimpleOutputCallbacks::SE_NATIVE,
                        s.options.skipExisting ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW
                                               : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS,
                        &status);
    // Keeping an existing file is a success that still uses up its number, so the next file does
    // not get the same count.
    if (status == mox::STATUS_FILE_ALREADY_EXISTS) {
        moxx::LogWarning("Encoder '%s' : must not override, skipping write operation of '%s'.") % getID() % fileName;
        done.counted = true;
        return;
    }
    if (status != mox::STATUS_OK) {
        std::wstring text;
        common::getStatusText(text, status);
        moxx::LogError("Encoder '%s' : failed to open file/block '%s': %s") % getID() % fileName % text;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }
    // Points into shapeIndices, which stays unchanged until Done clears it. Done was declared
    // before the try block, so the pointer still holds in the catch block.
    const std::size_t* indices = s.shapeIndices.empty() ? nullptr : s.shapeIndices.data();
    bool closed = false;
    try {
        common::HostTextOutput out(callbacks, handle);
        OBJFileStatistics statistics;
        OBJFileWriter(s.options, s.materials, s.names, s.groupNamespace).write(out, instances, statistics, s.tasks);
        // The statistics are filled by the write above and must be logged while the handle is
        // open.
        if (s.options.writeLog)
            callbacks->logStats(handle, indices, s.shapeIndices.size(), mox::CT_GEOMETRY,
                                statisticsMap(statistics).get());
        out.flush();
        if (!out.delivered()) {
            // Set before close is called, so the throw below does not make the catch block close
            // the handle a second time.
            closed = true;
            callbacks->close(handle, indices, s.shapeIndices.size());
            moxx::LogError("Encoder '%s' : failed to write file/block '%s'.") % getID() % fileName;
            throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
        }
        closed = true;
        if (callbacks->close(handle, indices, s.shapeIndices.size()) != mox::STATUS_OK) {
            moxx::LogError("Encoder '%s' : failed to close file/block '%s'.") % getID() % fileName;
            throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
        }
        // Reached only after a checked close; on a failure the count stays and the shape indices
        // are dropped all the same.
        done.counted = true;
    } catch (...) {
        if (!closed)
            callbacks->close(handle, indices, s.shapeIndices.size());
        throw;
    }
}

// Hands the gathered materials to the encoder registered under MTL_ENCODER_ID, which writes
// through the same callbacks. Base name, texture collection, handling of existing files and
// logging are passed on, so the library follows the choices made for the geometry.
void OBJEncoder::writeMaterialLibrary() {
    const ExportState& s = *exportState;
    try {
        std::vector<std::shared_ptr<moxx::Content>> content(s.materials.begin(), s.materials.end());
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        b->setString(o::baseNameKey().c_str(), s.options.libraryName.c_str());
        b->setBool(o::collectTexturesKey().c_str(), s.options.collectTextures);
        // The option travels as text, so the stored id is turned back into its enumerant's name.
        b->setString(o::existingFilesKey().c_str(),
                     o::existingFilesEnumerants().getCValueById(s.options.existingFiles));
        b->setBool(o::writeLogKey().c_str(), s.options.writeLog);
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> options(b->createAttributeMap());
        const std::shared_ptr<moxx::Encoder> mtl =
            moxx::ExtensionManager::instance()->createEncoder(MTL_ENCODER_ID, options.get(), getCallbacks());
        mtl->encode(content);
    } catch (...) {
        // With the fallback off, this call throws the failure on to the caller of finish;
        // otherwise it is translated here. The geometry files are already closed by then.
        if (errorFallbackEnabled())
            common::translateCurrentException("OBJEncoder::finish", nullptr, nullptr);
    }
}
