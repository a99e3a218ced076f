#include "obj/OBJEncoder.h"

#include "common/EncodeFailure.h"
#include "common/EncoderOptions.h"
#include "common/OutputCallbackStream.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/ExtensionManager.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/StatusException.h"

namespace o = common::options;

namespace {

const wchar_t* const MTL_ENCODER_ID = L"com.vorn.mox.codecs.MTLEncoder";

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

bool OBJEncoder::budgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes) {
    if (budgetMegabytes <= 0)
        return false;
    return estimatedBytes >= static_cast<std::uint64_t>(budgetMegabytes) * 1048576u;
}

void OBJEncoder::buildDefaultOptions(mox::AttributeMapBuilder& builder) {
    objoptions::buildDefaultOptions(builder);
}

void OBJEncoder::annotateOptions(moxx::EncodeOptionsAnnotator& annotator) {
    objoptions::annotateOptions(annotator);
}

void OBJEncoder::init(moxx::GenerateContext&) {
    beginExport();
}

void OBJEncoder::beginExport() {
    auto s = std::make_unique<ExportState>();
    s->options = objoptions::readOptions(getOptions());
    s->names.setDelimiter(s->options.shapeNameDelimiter);
    s->groupNamespace = s->names.newNamespace();
    s->preparatorNamespaces[0] = s->names.newNamespace();
    s->preparatorNamespaces[1] = s->names.newNamespace();
    s->fileNamespace = s->names.newNamespace();
    exportState = std::move(s);
}

void OBJEncoder::finish(moxx::GenerateContext&) {
    endExport();
}

void OBJEncoder::endExport() {
    if (!exportState)
        return;
    if (exportState->fileCount > 0 && exportState->options.includeMaterials)
        writeMaterialLibrary();
    exportState.reset();
}

bool OBJEncoder::errorFallbackEnabled() const {
    const mox::AttributeMap* options = getOptions();
    if (options != nullptr && options->getType(o::errorFallbackKey().c_str()) == mox::Attributable::PT_BOOL &&
        !options->getBool(o::errorFallbackKey().c_str()))
        throw;
    return true;
}

void OBJEncoder::writeFile(const std::wstring* initialShapeName, const std::vector<OBJInstance>& instances) {
    ExportState& s = *exportState;
    for (std::size_t i = 0; i < 3; ++i)
        s.offset[i] = s.options.globalOffset[i] - s.localOffset[i];
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    s.nothingPending = true;
    if (s.options.includeMaterials)
        for (const OBJInstance& instance : instances)
            for (const auto& material : instance.materials)
                if (material)
                    s.materials.insert(material);

    std::wstring fileName;
    const std::wstring suffix = L".obj";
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
    const std::size_t* indices = s.shapeIndices.empty() ? nullptr : s.shapeIndices.data();
    bool closed = false;
    try {
        common::OutputCallbackStream out(callbacks, handle);
        OBJFileStatistics statistics;
        OBJFileWriter(s.options, s.materials, s.names, s.groupNamespace).write(out, instances, statistics);
        if (s.options.writeLog)
            callbacks->logStats(handle, indices, s.shapeIndices.size(), mox::CT_GEOMETRY,
                                statisticsMap(statistics).get());
        out.flush();
        if (!out.delivered()) {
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
        done.counted = true;
    } catch (...) {
        if (!closed)
            callbacks->close(handle, indices, s.shapeIndices.size());
        throw;
    }
}

void OBJEncoder::writeMaterialLibrary() {
    const ExportState& s = *exportState;
    try {
        std::vector<std::shared_ptr<moxx::Content>> content(s.materials.begin(), s.materials.end());
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        b->setString(o::baseNameKey().c_str(), s.options.libraryName.c_str());
        b->setBool(o::collectTexturesKey().c_str(), s.options.collectTextures);
        b->setString(o::existingFilesKey().c_str(),
                     o::existingFilesEnumerants().getCValueById(s.options.existingFiles));
        b->setBool(o::writeLogKey().c_str(), s.options.writeLog);
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> options(b->createAttributeMap());
        const std::shared_ptr<moxx::Encoder> mtl =
            moxx::ExtensionManager::instance()->createEncoder(MTL_ENCODER_ID, options.get(), getCallbacks());
        mtl->encode(content);
    } catch (...) {
        if (errorFallbackEnabled())
            common::translateCurrentException("OBJEncoder::finish", nullptr, nullptr);
    }
}
