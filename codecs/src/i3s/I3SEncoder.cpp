/*
 * Turns the initial shapes of a generate call into node content and writes the collected layers as
 * packages or loose files. init reads the options into the shared state, makes the layers and
 * registers feature preparation with the context. encode then routes one initial shape to a layer,
 * fills a content from prepared geometry or leaf by leaf, and adds it to that layer's tree. finish
 * passes the layers with stored content to writeLayer, which serialises them through a chain of
 * writers. The steps meet in the state object: encode and finish rely on the layers and the task
 * runner that init puts there.
 */
#include "i3s/I3SEncoder.h"

#include "i3s/FeatureGeometryPreparation.h"
#include "i3s/FeaturePacking.h"
#include "i3s/GeometryFillers.h"
#include "i3s/HeapTrim.h"
#include "i3s/ReleaseOnWorker.h"
#include "i3s/Store.h"
#include "i3s/Writer.h"

#include "common/EncodeFailure.h"
#include "common/EncoderOptions.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

#include <boost/filesystem.hpp>

#include <stdexcept>

namespace o = common::options;
namespace opt = i3soptions;

// The first two namespaces serve the preparators and the third serves package file names, so a
// package name is made unique among packages, not against names the preparators draw.
I3SEncoderState::I3SEncoderState() {
    preparatorNamespaces[0] = namePreparator.newNamespace();
    preparatorNamespaces[1] = namePreparator.newNamespace();
    packageNamespace = namePreparator.newNamespace();
}

std::shared_ptr<moxx::EncodePreparator> I3SEncoderState::createPreparator() {
    return createPreparator(preparatorNamespaces);
}

// The pair is handed on in reverse, the second namespace before the first. Taking the array by
// reference makes a pair of any other length a compile error.
std::shared_ptr<moxx::EncodePreparator>
I3SEncoderState::createPreparator(const moxx::NamePreparator::NamespaceInfoPtr (&namespaces)[2]) {
    return moxx::EncodePreparator::create(true, namePreparator, namespaces[1], namespaces[0], nullptr);
}

I3SEncoder::I3SEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : common::EncoderBase<I3SEncoder>(id, options, callbacks), state(std::make_unique<I3SEncoderState>()) {}

I3SEncoder::~I3SEncoder() {
    state.reset();
}

// Missing options get a fallback here, so the encoder also runs on options that did not pass the
// validator. With ignoreLayers set the method returns before the per-layer arrays, which
// selectLayer then does not look at.
void I3SEncoder::readOptions() {
    const mox::AttributeMap* m = getOptions();
    I3SEncoderState& s = *state;
    s.baseName = common::readString(m, o::baseNameKey(), o::baseNameDefault());
    s.outputPath = common::readString(m, o::outputPathKey(), L"");
    s.namePreparator.setDelimiter(common::readString(m, o::shapeNameDelimiterKey(), o::shapeNameDelimiterDefault()));
    s.compression = common::readBool(m, o::compressionKey(), true);
    s.writePackage = common::readBool(m, opt::WRITE_PACKAGE, true);
    s.emitReports = common::readBool(m, o::emitReportsKey(), true);
    s.writeLog = common::readBool(m, o::writeLogKey(), false);
    s.backfaceCulling = common::readBool(m, opt::BACKFACE_CULLING, false);
    s.featureGranularity = common::readEnumOption(m, opt::FEATURE_GRANULARITY, opt::featureGranularityEnumerants(), 0);
    s.skipExisting = common::readEnumOption(m, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE) ==
                     o::SKIP;
    s.maxDepth = common::readInt(m, opt::MAX_DEPTH, 2);
    s.layerUIDs = opt::readStringArray(m, opt::LAYER_UID);
    s.ignoreLayers = common::readBool(m, opt::IGNORE_LAYERS, true);
    if (s.ignoreLayers)
        return;

    // The UIDs fix the number of layers: a longer companion array is cut and a shorter one padded.
    // Three UIDs with the single name "A" give "A" and two default names.
    const std::size_t n = s.layerUIDs.size();
    std::vector<std::wstring> names;
    if (m == nullptr || m->getType(opt::LAYER_NAME.c_str()) != mox::Attributable::PT_STRING_ARRAY) {
        names.assign(n, opt::DEFAULT_LAYER_NAME);
    } else {
        names = opt::readStringArray(m, opt::LAYER_NAME);
        if (n > 0)
            names.resize(n, opt::DEFAULT_LAYER_NAME);
    }
    const std::vector<std::wstring> granularities = opt::readStringArray(m, opt::LAYER_FEATURE_GRANULARITY);
    const std::size_t granularityCount = n > 0 ? n : granularities.size();
    s.layerFeatureGranularities.assign(granularityCount, opt::FEATURE_PER_SHAPE);
    for (std::size_t i = 0; i < granularityCount && i < granularities.size(); ++i) {
        // An unknown name has a negative id and counts as one feature per shape. Layers past the
        // end of the given array keep that same value from the assign above.
        const std::int32_t id = opt::featureGranularityEnumerants().getIdByValue(granularities[i]);
        s.layerFeatureGranularities[i] = id < 0 ? opt::FEATURE_PER_SHAPE : id;
    }
    if (m == nullptr || m->getType(opt::LAYER_BACKFACE_CULLING.c_str()) != mox::Attributable::PT_BOOL_ARRAY) {
        s.layerBackfaceCullings.assign(n, false);
    } else {
        s.layerBackfaceCullings = opt::readBoolArray(m, opt::LAYER_BACKFACE_CULLING);
        if (n > 0)
            s.layerBackfaceCullings.resize(n, false);
    }
    s.layerNames.clear();
    for (std::size_t i = 0; i < n && i < names.size(); ++i)
        s.layerNames.push_back(util::StringUtils::toUTF8(names[i]));
}

// Needs the options and the coordinate system in the state: a layer gets the latter as a plain
// pointer, which the state's shared pointer keeps valid. Without ignoreLayers the layers follow
// the order of the UIDs, so a layer's index is also the position of its UID.
void I3SEncoder::createLayers() {
    I3SEncoderState& s = *state;
    s.layers.clear();
    s.layerIndexByUID.clear();
    const auto maxDepth = static_cast<std::uint32_t>(s.maxDepth);
    if (s.ignoreLayers) {
        s.layers.push_back(
            std::make_unique<i3s::Layer>(util::StringUtils::toUTF8(s.baseName), 0, maxDepth, s.coordinateSystem.get()));
    } else {
        for (std::size_t i = 0; i < s.layerUIDs.size(); ++i) {
            const std::size_t index = s.layers.size();
            s.layers.push_back(
                std::make_unique<i3s::Layer>(s.layerNames[i], index, maxDepth, s.coordinateSystem.get()));
            // For a UID that occurs twice the later layer's index replaces the earlier one.
            s.layerIndexByUID[s.layerUIDs[i]] = index;
        }
    }
    // Starts one counter per layer at zero. encode raises it when content enters the layer's tree,
    // and finish reads it to find layers without geometry.
    s.storedContents.assign(s.layers.size(), 0);
}

// The order of the steps matters: the options name the coordinate system and the layers, the
// layers take a pointer to the coordinate system, and the loop over the initial shapes needs
// finished layers to route to.
void I3SEncoder::init(moxx::GenerateContext& context) {
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    I3SEncoderState& s = *state;
    s.callbacks = callbacks;
    readOptions();
    const mox::AttributeMap* m = getOptions();
    const bool local = common::readEnumOption(m, opt::SCENE_TYPE, opt::sceneTypeEnumerants(), opt::SCENE_GLOBAL) ==
                       opt::SCENE_LOCAL;
    s.coordinateSystem = std::make_shared<i3s::I3SCoordSys>(
        callbacks, local, common::readString(m, opt::SCENE_WKID, opt::DEFAULT_WKID),
        common::readString(m, opt::SCENE_AUTH, opt::DEFAULT_AUTHORITY));
    createLayers();
    s.preparationFlags.cleanupVertexNormals(true)
        .cleanupUVs(true)
        .instancing(true)
        .triangulate(true)
        .mergeByMaterial(false)
        .mergeVertices(true)
        .processVertexNormals(moxx::VertexNormalProcessor::SET_MISSING_TO_FACE_NORMALS)
        // The layer reads a geometry's URI only to ask the cache for an asset.
        .geometryNames(false);
    // Kept as a pointer for writeLayer, so the context's task runner must still exist when finish
    // runs.
    s.tasks = &context.getEncodeTasks();
    // A shape of a layer with one feature per initial shape is fetched and packed on the worker
    // that derived it, when its leaves allow.
    s.featurePreparation.reset();
    // Holds one entry per initial shape, at the shape's index. An entry stays empty for a shape
    // that is not prepared ahead, such as one with a feature per leaf. The pointers are weak, so
    // this list does not keep an arena alive by itself.
    std::vector<std::weak_ptr<i3s::GeometryArena>> arenas(context.getInitialShapeCount());
    bool anyAhead = false;
    for (std::size_t i = 0; i < arenas.size(); ++i) {
        // selectLayer throws when layers are used but none exists. Here that just leaves the entry
        // empty; encode meets the same exception again and reports it for the shape.
        try {
            const LayerSelection selection = selectLayer(context.getInitialShape(i)->getAttributeMap());
            if (selection.featureGranularity == opt::FEATURE_PER_SHAPE && selection.layerIndex < s.layers.size()) {
                arenas[i] = s.layers[selection.layerIndex]->getStore().getGeometryArena();
                anyAhead = true;
            }
        } catch (const std::exception&) {
        }
    }
    // featurePreparation was reset above and stays null, which makes encode go through the leaves
    // itself.
    if (!anyAhead)
        return;
    s.featurePreparation = std::make_shared<const i3s::FeatureGeometryPreparation>(
        s.createPreparator(), s.preparationFlags, std::move(arenas),
        common::readString(getOptions(), o::shapeNameDelimiterKey(), o::shapeNameDelimiterDefault()));
    context.prepareAhead(s.featurePreparation);
}

// With ignoreLayers set, the shape goes to layer 0 with the encoder-wide culling and granularity.
// Otherwise both values come from the per-layer arrays, while emitReports is the encoder-wide
// option in either case.
I3SEncoder::LayerSelection I3SEncoder::selectLayer(const mox::AttributeMap* attributes) const {
    const I3SEncoderState& s = *state;
    LayerSelection selection;
    selection.emitReports = s.emitReports;
    if (s.ignoreLayers) {
        selection.backfaceCulling = s.backfaceCulling;
        selection.featureGranularity = s.featureGranularity;
        return selection;
    }
    // Unvalidated options can name no layer at all: there is nothing to fall back to.
    if (s.layers.empty())
        throw std::runtime_error(
            "no layer for the initial shape: \"ignoreLayers\" is false and \"layerUID\" is empty");
    std::wstring uid;
    if (attributes != nullptr && attributes->getType(o::layerUIDKey().c_str()) == mox::Attributable::PT_STRING) {
        const wchar_t* text = attributes->getString(o::layerUIDKey().c_str());
        uid = text != nullptr ? text : L"";
    }
    // A UID that is not in the list falls back to the first layer and its values. With the UIDs
    // "a" and "b", a shape marked "b" gets position 1 and one marked "c" gets position 0.
    const auto first = std::find(s.layerUIDs.begin(), s.layerUIDs.end(), uid);
    const std::size_t k = first == s.layerUIDs.end() ? 0 : static_cast<std::size_t>(first - s.layerUIDs.begin());
    selection.layerIndex = first == s.layerUIDs.end() ? 0 : s.layerIndexByUID.at(uid);
    selection.backfaceCulling = k < s.layerBackfaceCullings.size() && s.layerBackfaceCullings[k];
    selection.featureGranularity = k < s.layerFeatureGranularities.size() ? s.layerFeatureGranularities[k] : 0;
    return selection;
}

// A shape that cannot be routed is reported and skipped, since without a layer there is no store
// for even a fallback feature. Later failures are handled below, where the layer is known.
void I3SEncoder::encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) {
    I3SEncoderState& s = *state;
    const moxx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    const mox::AttributeMap* attributes = initialShape->getAttributeMap();
    LayerSelection selection;
    try {
        selection = selectLayer(attributes);
    } catch (const std::runtime_error&) {
        common::reportEncodeException("I3SEncoder::encode", initialShapeIndex, s.callbacks);
        return;
    }
    i3s::Layer& layer = *s.layers[selection.layerIndex];
    const wchar_t* name = initialShape->getName();
    i3s::InitialShapeInfo info{initialShapeIndex, name != nullptr ? name : L"", attributes};
    auto content = std::make_shared<i3s::MergeableNodeContent>(context.getCache(), &s, selection.backfaceCulling,
                                                                &layer);
    // Declared outside the try block so that the handler can reuse a filler that was already made.
    std::unique_ptr<i3s::GeometryFiller> filler;
    try {
        if (selection.featureGranularity != opt::FEATURE_PER_SHAPE)
            filler = std::make_unique<i3s::PerLeafShapeGeometryFiller>(content, info, context, selection.emitReports);
        else
            filler = std::make_unique<i3s::PerInitialShapeGeometryFiller>(content, info, context,
                                                                          selection.emitReports);
        std::shared_ptr<i3s::PreparedFeatureGeometry> prepared;
        // The granularity test also guards the cast below: a filler for one feature per initial
        // shape was made under the same condition. A null result means that nothing was prepared
        // for this shape, and its leaves are then iterated here.
        if (s.featurePreparation && selection.featureGranularity == opt::FEATURE_PER_SHAPE)
            prepared = std::static_pointer_cast<i3s::PreparedFeatureGeometry>(
                context.takePrepared(*s.featurePreparation, initialShapeIndex));
        if (prepared) {
            static_cast<i3s::PerInitialShapeGeometryFiller&>(*filler).addPrepared(*prepared, initialShapeIndex);
        } else {
            const std::shared_ptr<moxx::LeafIterator> leaves =
                moxx::LeafIterator::create(context, initialShapeIndex);
            while (const std::shared_ptr<moxx::Shape> leaf = leaves->getNext())
                filler->addShape(leaf);
            filler->endInitialShape(initialShapeIndex);
        }
    } catch (...) {
        // With the error fallback switched off the exception goes on to the caller and the shape
        // adds nothing to the store. By default the shape's own geometry takes the place of the
        // generated one, and the failure is still reported.
        if (!common::readBool(getOptions(), o::errorFallbackKey(), true))
            throw;
        // A filler whose strategy could not be made still carries the fallback feature.
        if (!filler)
            filler = std::make_unique<i3s::PerInitialShapeGeometryFiller>(content, info, context, false);
        filler->addFallback(initialShape);
        common::reportEncodeException("I3SEncoder::encode", initialShapeIndex, s.callbacks);
    }
    // Only content with geometry goes to the store: a feature without instances has nothing a
    // node could be made of.
    content->compact();
    // Both tests see the content as compact left it. Content that fails them is dropped when its
    // last shared pointer goes.
    if (content->featureCount() > 0 && content->hasInstances()) {
        content->store = &layer.getStore();
        layer.getStore().getTree().add(content);
        layer.getStore().getAttributeManager().registerAttributes(content->getReportTypes());
        ++s.storedContents[selection.layerIndex];
    }
}

// With the base name "City", layer 1 named "Roads" gives "City_1_Roads.slpk", and combined layers
// give "City.slpk", provided that legalising and uniquifying change nothing.
std::wstring I3SEncoder::packageName(std::size_t i) {
    I3SEncoderState& s = *state;
    std::wstring name = s.baseName;
    if (!s.ignoreLayers)
        name += L"_" + std::to_wstring(i) + L"_" + util::StringUtils::fromUTF8(s.layers[i]->getName());
    name += L".slpk";
    return s.namePreparator.legalizedAndUniquified(name, moxx::NamePreparator::ENTITY_FILE, s.packageNamespace);
}

// A base name "City" that is already legal gives "City/layers/1/" for layer 1. The name is not
// made unique, so the layers of one scene share the folder above their numbers.
std::wstring I3SEncoder::looseBase(std::size_t i) {
    I3SEncoderState& s = *state;
    // The base name becomes a folder: legalised like a package name, so that it cannot leave
    // the output.
    return s.namePreparator.legalized(s.baseName, moxx::NamePreparator::ENTITY_FILE) + L"/layers/" +
           std::to_wstring(i) + L"/";
}

void I3SEncoder::writeLayer(std::size_t i, i3s::Serializable& element) {
    I3SEncoderState& s = *state;
    std::unique_ptr<i3s::Writer> writer;
    if (s.writePackage) {
        // Asked for once and kept, so that the writer and the check for an existing file use the
        // same name.
        const std::wstring name = packageName(i);
        writer = std::make_unique<i3s::PackageWriter>(name, s.callbacks, s.writeLog);
        if (s.skipExisting && boost::filesystem::exists(boost::filesystem::path(s.outputPath) / name))
            return;
    } else {
        writer = std::make_unique<i3s::FileSystemWriter>(looseBase(i), s.callbacks, s.writeLog);
    }
    // The gzip writer takes over the writer made above and becomes the head of the chain, so the
    // calls below are the same with and without compression.
    if (s.compression)
        writer = std::make_unique<i3s::GZipWriter>(std::move(writer), s.tasks);
    writer->open();
    s.layers[i]->setEncodeTasks(s.tasks);
    element.serialize(*writer);
    // Held files are made from the tree's geometry.
    writer->flush();
    // Every file is in the writer: the tree can go before the package is copied out; workers
    // close the spill files meanwhile, side by side.
    const i3s::ReleaseOnWorker spill(s.tasks, s.layers[i]->getStore().releaseTree());
    i3s::returnFreePages();
    // Reached only when serialising and flushing did not throw; an exception leaves the method
    // before the package is closed.
    writer->close();
}

void I3SEncoder::finish(moxx::GenerateContext&) {
    I3SEncoderState& s = *state;
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        // A layer whose feature counter has not moved past 1 is passed over silently. The warning
        // below is for a layer that handed out feature ids but got no content with geometry.
        if (s.layers[i]->nextFeatureId <= 1)
            continue;
        if (s.storedContents[i] == 0) {
            moxx::LogFormatter(mox::LOG_WARNING, "Encoder '%s' : layer '%s' holds no geometry, nothing written.") %
                getID() % s.layers[i]->getName();
            continue;
        }
        // The index is the layer's own, not a count of written layers: if layer 1 is skipped, the
        // names still carry 0 and 2.
        writeLayer(i, *s.layers[i]);
    }
}
