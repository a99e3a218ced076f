/*
 * Writes one scene document out of many initial shapes, each assigned by a UID attribute to a
 * configured layer. init reads the settings and creates an inner object encoder; validate maps a
 * shape to its layer; encode puts that layer's options on the inner encoder and delegates to it.
 * finish then turns the collected objects, meshes, materials and textures into JSON, sends it
 * through a sink that can compress, and hands the bytes to the output callbacks. The settings live
 * from init until the output step, which releases them, so a new init is needed before further
 * shapes.
 */
#include "vistel/VistelEncoder.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/JsonPrecisionRecords.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "moxx/EncodeTasks.h"
#include "moxx/ExtensionManager.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/NamePreparator.h"
#include "moxx/StatusException.h"
#include "textures/TextureEncoderOptions.h"
#include "vistel/JSONInjector.h"
#include "vistel/VistelAttributes.h"
#include "vistel/VistelMaterials.h"
#include "vistel/VistelObjectEncoder.h"
#include "vistel/VistelOptions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace o = common::options;
namespace s = VistelEncoderOptions;
namespace v = VistelObjectOptions;

namespace {

const wchar_t* const SCENE_ENCODER_ID = L"com.vorn.mox.codecs.VistelEncoder";
const wchar_t* const OBJECT_ENCODER_ID = L"com.vorn.mox.codecs.VistelObjectEncoder";
// Each name is both the member's key in the document and the key under which injected members are
// looked up. Code below refers to them by position, so the order matters.
const char* const SECTIONS[] = {"objects", "layers", "geometries", "materials", "textures"};

// Keeps a precision within 0.00001 to 1.0: an option of 0 becomes 0.00001 and one of 5 becomes
// 1.0.
double clampedPrecision(const mox::AttributeMap* options, const std::wstring& key, double fallback) {
    return std::clamp(common::readFloat(options, key, fallback), 0.00001, 1.0);
}

// Element i of each per-layer array, cut or padded to the layer count with the default.
template <typename T, typename Read>
std::vector<T> layerArray(const mox::AttributeMap* options, const std::wstring& key, std::size_t count, T fallback,
                          Read read) {
    std::vector<T> values;
    // A missing key or one of another kind leaves values empty, so each layer then gets the
    // fallback. With three layers, a fallback of 1.0 and the array {0.5}, the result is 0.5, 1.0,
    // 1.0.
    read(options, key, values);
    values.resize(count, fallback);
    return values;
}

// Like layerArray, but translates texts to enum ids. Surplus texts are ignored, and a layer with
// no text or an unknown one keeps the fallback, so a misspelt mode does not fail the encode.
std::vector<std::int32_t> layerEnumArray(const mox::AttributeMap* options, const std::wstring& key, std::size_t count,
                                         const moxx::StringEnum& enumerants, std::int32_t fallback) {
    std::vector<std::wstring> texts;
    vistel::readStringArray(options, key, texts);
    std::vector<std::int32_t> ids(count, fallback);
    for (std::size_t i = 0; i < count && i < texts.size(); ++i) {
        const std::int32_t id = enumerants.getIdByValue(texts[i]);
        if (id >= 0)
            ids[i] = id;
    }
    return ids;
}

// Writes a box as an array of two arrays, the minimum corner first. The empty keys are there
// because array elements have no name.
void writeCorners(VistelWriter& writer, const char* key, const std::vector<double>& min, const std::vector<double>& max,
                  const common::json::Precision* precision) {
    vistel::writeKey(writer, key);
    writer.StartArray();
    common::json::writeDoubleArray(writer, "", min, precision);
    common::json::writeDoubleArray(writer, "", max, precision);
    writer.EndArray();
}

// Each section's own members, then the members injected there.
template <typename Body>
void writeSection(VistelWriter& writer, const JSONInjector& injector, const char* name, Body body) {
    vistel::writeKey(writer, name);
    writer.StartObject();
    body();
    injector.inject(writer, name);
    writer.EndObject();
}

// Document text on its way to the sink, queued in document order on the request's thread: passed
// on before the next run, whose pieces compress it beside the making of the next entries.
class QueuedText {
public:
    void add(rapidjson::StringBuffer& buffer) {
        // Takes the text written so far and empties the buffer. The writer keeps its own nesting
        // state, so it can go on writing into the same buffer in the middle of an object.
        if (buffer.GetSize() > 0)
            chunks.emplace_back(buffer.GetString(), buffer.GetSize());
        buffer.Clear();
    }
    void add(std::string&& text) { chunks.push_back(std::move(text)); }
    void passOn(VistelDocumentSink& sink) {
        for (std::string& chunk : chunks) {
            sink.write(chunk.data(), chunk.size());
            // Swapping with an empty string gives the memory back at once, chunk by chunk; clear()
            // on the string could keep its capacity.
            std::string().swap(chunk);
        }
        chunks.clear();
    }

private:
    std::vector<std::string> chunks;
};

// piece(0) ... piece(count - 1) beside the compression of what was queued.
void runBesideTheSink(std::size_t count, const std::function<void(std::size_t)>& piece, QueuedText& queue,
                      VistelDocumentSink& sink) {
    // Whatever is queued must reach the sink before the pieces start, since it is this text that
    // gets compressed beside them.
    queue.passOn(sink);
    sink.runBeside(count, piece);
}

// A member whose value was made in a piece: the writer puts the separator, the value goes past
// the writer's buffer into the queue.
void writeMadeMember(VistelWriter& writer, rapidjson::StringBuffer& buffer, QueuedText& queue, const std::string& key,
                     std::string&& value) {
    vistel::writeKey(writer, key);
    // The empty raw value makes the writer put the colon and count a value, so that the next key
    // gets its comma. Without it the writer would take the next key for this member's value.
    writer.RawValue("", 0, rapidjson::kObjectType);
    // Text up to the colon is queued before the value; the other way round, the value would land
    // in front of its own key.
    queue.add(buffer);
    queue.add(std::move(value));
}

// Entries made in pieces this many at a time: few runs, and little text held at once.
constexpr std::size_t ENTRIES_A_RUN = 64;

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

// The result borrows from texts, which must outlive it and must not be changed while it is in use.
std::vector<const wchar_t*> textPointers(const std::vector<std::wstring>& texts) {
    std::vector<const wchar_t*> out;
    for (const auto& t : texts)
        out.push_back(t.c_str());
    return out;
}

} // namespace

// What writing the document records for the steps after it: the statistics reports and the list of
// shapes given to the close callback.
struct VistelEncoder::Bookkeeping {
    // One entry per object in object order, so a shape that made several objects is repeated here;
    // shapeBits holds each shape once.
    std::vector<std::size_t> writtenShapes;
    std::vector<bool> shapeBits;
    // Null unless the log was asked for, and tested for that wherever counts are taken.
    std::unique_ptr<VistelGeometryStats> stats;
    std::vector<std::wstring> materialNames;
    // Parallel to materialNames: row i is the texture id logged for material i, or an empty text.
    std::vector<std::wstring> textureColumn;
};

VistelEncoder::VistelEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : common::EncoderBase<VistelEncoder>(id, options, callbacks) {}

VistelEncoder::~VistelEncoder() = default;

// Fills every setting from the options or a default. The layer UID array alone decides how many
// layers there are; the other per-layer arrays are fitted to its length.
void VistelEncoder::readSettings(const mox::AttributeMap* m, VistelSceneSettings& out) {
    out.applicationString = common::readString(m, o::applicationStringKey(), L"");
    out.baseName = common::readString(m, o::baseNameKey(), L"base_name");
    out.wkid = common::readInt(m, s::wkidKey(), 0);
    out.geometryBase64 = common::readBool(m, v::geometryBase64Key(), true);
    out.vertexPrecision = clampedPrecision(m, o::vertexPrecisionKey(), 0.001);
    out.normalPrecision = clampedPrecision(m, o::normalPrecisionKey(), 0.001);
    out.texcoordPrecision = clampedPrecision(m, o::texcoordPrecisionKey(), 0.0001);
    out.includeMaterials = common::readBool(m, o::includeMaterialsKey(), true);
    out.compression = common::readBool(m, o::compressionKey(), true);
    out.shapeNameDelimiter = common::readString(m, o::shapeNameDelimiterKey(), L"_");
    // Any choice other than SKIP counts as overwriting.
    out.skipExisting =
        common::readEnumOption(m, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE) == o::SKIP;
    out.initialCameraName = common::readString(m, s::initialCameraNameKey(), L"Perspective");
    out.writeLog = common::readBool(m, o::writeLogKey(), false);

    std::vector<std::wstring> uids;
    vistel::readStringArray(m, s::layerUIDKey(), uids);
    out.layers.clear();
    const std::size_t n = uids.size();
    // Without UIDs there are no layers, and validate then turns down every shape.
    if (n == 0)
        return;
    std::vector<bool> enabled;
    s::readLayerEnabled(m, enabled, n);
    const auto names = layerArray<std::wstring>(m, s::layerNameKey(), n, L"", vistel::readStringArray);
    const auto groups = layerArray<std::wstring>(m, s::layerGroupKey(), n, L"", vistel::readStringArray);
    const auto states = layerEnumArray(m, s::layerStateKey(), n, s::layerStates(), s::VISIBLE);
    const auto interactions = layerEnumArray(m, s::layerInteractionKey(), n, s::layerInteractionModes(), v::PICKABLE);
    const auto metadata = layerEnumArray(m, s::layerMetadataKey(), n, s::layerMetadataModes(), v::METADATA_ALL);
    const auto encodings =
        layerEnumArray(m, s::layerTextureEncodingKey(), n, s::layerTextureEncodings(), v::TEXTURES_REENCODE);
    const auto qualities = layerArray<double>(m, s::layerTextureQualityKey(), n, 1.0, vistel::readFloatArray);
    const auto compressions = layerArray<std::int32_t>(m, s::layerTextureCompressionKey(), n, 9, vistel::readIntArray);
    const auto scalings = layerArray<double>(m, s::layerTextureScalingKey(), n, 1.0, vistel::readFloatArray);
    const auto dimensions =
        layerArray<std::int32_t>(m, s::layerTextureMaxDimensionKey(), n, 2048, vistel::readIntArray);
    for (std::size_t i = 0; i < n; ++i) {
        VistelLayer layer;
        layer.uid = uids[i];
        layer.enabled = enabled[i];
        layer.name = names[i];
        layer.group = groups[i];
        layer.state = states[i];
        layer.interaction = interactions[i];
        layer.metadata = metadata[i];
        layer.textureEncoding = encodings[i];
        // Values out of range are pulled to the nearest bound instead of being refused: a quality
        // of 3.0 becomes 1.0 and a compression of 0 becomes 1. A maximum dimension of 0 is within
        // its range and stays 0.
        layer.textureQuality = std::clamp(qualities[i], 0.1, 1.0);
        layer.textureCompression = std::clamp(compressions[i], 1, 9);
        layer.textureScaling = std::clamp(scalings[i], 0.1, 1.0);
        layer.textureMaxDimension = std::clamp(dimensions[i], 0, 16384);
        out.layers.push_back(std::move(layer));
    }
}

// Prepares the settings and the inner encoder, which gets a full set of options built here instead
// of the scene's own map.
void VistelEncoder::init(moxx::GenerateContext& context) {
    namespace t = TextureEncoderOptions;
    settings = std::make_unique<VistelSceneSettings>();
    // One slot per initial shape, so that validate can write by index without growing the vector.
    // The 0 is only a start value and does not mean that a shape has been matched to the first
    // layer.
    settings->layerOfShape.assign(context.getInitialShapeCount(), 0);
    readSettings(getOptions(), *settings);

    BuilderPtr b(mox::AttributeMapBuilder::create());
    b->setBool(o::errorFallbackKey().c_str(), common::readBool(getOptions(), o::errorFallbackKey(), true));
    b->setString(v::objectInteractionKey().c_str(), v::interactionModes().getCValueById(v::PICKABLE));
    v::setObjectMetadataDefault(*b);
    b->setBool(v::geometryBase64Key().c_str(), settings->geometryBase64);
    b->setFloat(o::vertexPrecisionKey().c_str(), settings->vertexPrecision);
    b->setFloat(o::normalPrecisionKey().c_str(), settings->normalPrecision);
    b->setFloat(o::texcoordPrecisionKey().c_str(), settings->texcoordPrecision);
    b->setBool(o::includeMaterialsKey().c_str(), settings->includeMaterials);
    v::setTextureEnableDefault(*b);
    // These texture values, like the interaction above, are only starting points: encode and the
    // material and texture sections put a layer's own values on the object encoder before they use
    // it.
    b->setInt(t::keyTextureMaxDimension().c_str(), 2048);
    b->setFloat(t::keyTextureScalingFactor().c_str(), 1.0);
    b->setFloat(t::keyTextureQuality().c_str(), 1.0);
    b->setInt(t::keyTextureCompression().c_str(), 6);
    v::setObjectPrefixDefault(*b);
    b->setString(o::shapeNameDelimiterKey().c_str(), settings->shapeNameDelimiter.c_str());
    const MapPtr requested(b->createAttributeMap());

    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    const moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo> info(manager->createEncoderInfo(OBJECT_ENCODER_ID));
    const mox::AttributeMap* validated = nullptr;
    info->createValidatedOptionsAndStates(requested.get(), &validated);
    // The raw pointer filled in by the validation is handed to an owning pointer at once, and the
    // member keeps the map for as long as the encoder may need it.
    objectOptions = MapPtr(validated);
    // The cast gives null both when no encoder was created and when it is of another class. Either
    // way init stops here, because the steps after it use members of this class directly.
    objectEncoder = std::dynamic_pointer_cast<VistelObjectEncoder>(
        manager->createEncoder(OBJECT_ENCODER_ID, objectOptions.get(), getCallbacks()));
    if (!objectEncoder)
        throw moxx::StatusException(mox::STATUS_ENCODER_NOT_FOUND);
    objectEncoder->init(context);
}

// Accepts a shape only if it names a known layer, and remembers which. It is const, yet it writes
// through the settings pointer: encode depends on the layer index stored here, so a shape has to
// be validated before it is encoded.
bool VistelEncoder::validate(moxx::GenerateContext& context, std::size_t index) const {
    const mox::AttributeMap* attributes = context.getInitialShape(index)->getAttributeMap();
    if (attributes == nullptr || !common::EncoderBase<VistelEncoder>::validate(context, index))
        return false;
    // The kind is tested first, so a UID attribute that is missing or not a string rejects the
    // shape.
    if (attributes->getType(o::layerUIDKey().c_str()) != mox::Attributable::PT_STRING)
        return false;
    const std::wstring uid = attributes->getString(o::layerUIDKey().c_str());
    // The first match wins: if two layers share a UID, the shapes all go to the earlier one.
    const auto found = std::find_if(settings->layers.begin(), settings->layers.end(),
                                    [&uid](const VistelLayer& layer) { return layer.uid == uid; });
    if (found == settings->layers.end()) {
        moxx::LogDebug("layer of initial shape %d is unknown") % index;
        return false;
    }
    // The distance from the start is the layer's index: a match on the third layer stores 2.
    settings->layerOfShape[index] = static_cast<std::int32_t>(found - settings->layers.begin());
    // encode is what raises shapeCount, so the offset is asked for only while no shape of the
    // layer has been encoded. Shapes validated before that each set the translation anew, and the
    // last of them stands. A disabled layer is accepted but not asked about.
    if (found->enabled && found->shapeCount == 0) {
        mox::Callbacks* callbacks = getCallbacks();
        for (std::size_t a = 0; a < 3; ++a)
            found->translation[a] = callbacks->lumoGetCoord(
                index, static_cast<mox::Callbacks::CoordSelector>(mox::Callbacks::COORD_ORIGIN_OFFSET_X + a), 0.0, 0.0,
                0.0, nullptr);
    }
    return true;
}

void VistelEncoder::encode(moxx::GenerateContext& context, std::size_t index) {
    VistelLayer& layer = settings->layers[static_cast<std::size_t>(settings->layerOfShape[index])];
    // Shapes of a disabled layer pass validation but make no object, and they do not count towards
    // shapeCount.
    if (!layer.enabled)
        return;
    ++layer.shapeCount;
    // One object encoder serves all layers, so its options must be set again before each shape;
    // otherwise those of the previous shape's layer would still apply.
    objectEncoder->objectInteraction = layer.interaction;
    objectEncoder->objectMetadata = layer.metadata;
    applyLayerTextureSettings(layer);
    objectEncoder->encode(context, index);
}

void VistelEncoder::applyLayerTextureSettings(const VistelLayer& layer) {
    objectEncoder->setTextureSettings(layer.textureEncoding, layer.textureMaxDimension, layer.textureScaling,
                                      layer.textureQuality, layer.textureCompression);
}

// Builds the complete document in the sink before the output is opened, so a failure while
// building it leaves no opened file behind.
void VistelEncoder::finish(moxx::GenerateContext& context) {
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    // A scene in which no shape made an object is an error, not an empty document.
    if (objectEncoder->getObjects().empty())
        throw moxx::StatusException(mox::STATUS_ILLEGAL_GEOMETRY);
    Bookkeeping books;
    books.shapeBits.assign(context.getInitialShapeCount(), false);
    if (settings->writeLog)
        books.stats = std::make_unique<VistelGeometryStats>();
    VistelDocumentSink sink(settings->compression, context.getEncodeTasks());
    writeDocument(*callbacks, books, sink);
    writeOutput(*callbacks, sink.finish(), books);
}

void VistelEncoder::writeDocument(mox::SimpleOutputCallbacks& callbacks, Bookkeeping& books, VistelDocumentSink& sink) {
    using namespace common::json;
    const std::vector<std::shared_ptr<VistelObject>> objects = objectEncoder->getObjects();
    // The metadata comes first in the document and contains the scene's extent, so the objects are
    // measured in a pass of their own before anything is written.
    moxx::BoundingBox sceneBox;
    for (const auto& object : objects)
        sceneBox.add(object->computeExtent());
    JSONInjector injector;
    injector.parseBlocks(getOptions(), s::injectJSONKey());
    // Keyed by content, so materials with equal content become one entry. The value is the index
    // of the layer whose texture settings the material will be written with.
    std::map<std::shared_ptr<moxx::Material>, std::size_t, VistelObjectEncoder::MaterialContentLess> materials;
    struct TextureEntry {
        std::wstring id;
        std::size_t layer;
    };
    // Filled while the materials are written and read by the texture section. Equal content again
    // means one shared entry.
    std::map<std::shared_ptr<moxx::Texture>, TextureEntry, TextureContentLess> textures;
    std::vector<moxx::BoundingBox> layerBoxes(settings->layers.size());
    moxx::DefaultNamePreparator names(settings->shapeNameDelimiter, L"_");
    const moxx::NamePreparator::NamespaceInfoPtr textureNamespace = names.newNamespace();
    const std::vector<double> origin{0.0, 0.0, 0.0};
    const auto latLon = [&callbacks](const std::vector<double>& p) { return vistel::toLatLon(callbacks, 0, p); };

    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writer.StartObject();

    vistel::writeKey(writer, "metadata");
    writer.StartObject();
    vistel::writeKey(writer, "version");
    writeDouble(writer, 2.0);
    vistel::writeKey(writer, "generatedBy");
    vistel::writeString(writer, vistel::utf8(common::createVersionText(settings->applicationString)));
    vistel::writeKey(writer, "name");
    vistel::writeString(writer, vistel::utf8(settings->baseName));
    vistel::writeKey(writer, "spatialReference");
    writer.StartObject();
    vistel::writeKey(writer, "wkid");
    vistel::writeString(writer, std::to_string(settings->wkid));
    writer.EndObject();
    writeCorners(writer, "extent", sceneBox.getMin(), sceneBox.getMax(), &milliPrecision());
    writeCorners(writer, "extentLatLon", latLon(sceneBox.getMin()), latLon(sceneBox.getMax()), nullptr);
    vistel::writeKey(writer, "initialCamera");
    vistel::writeString(writer, vistel::utf8(settings->initialCameraName));
    // Injected members go in just before the object closes, so they end up inside metadata, after
    // its own members.
    injector.inject(writer, "metadata");
    writer.EndObject();

    QueuedText queue;
    std::vector<std::string> texts;
    // The host's answers and the warnings here in order, the entries' text in pieces.
    writeSection(writer, injector, SECTIONS[0], [&] {
        std::vector<VistelPlacement> placements;
        std::vector<const VistelLayer*> written;
        // Works in runs: 150 objects make runs of 64, 64 and 22. Each run has three steps: gather
        // on this thread, make the entries in pieces, then append them in order.
        for (std::size_t first = 0; first < objects.size(); first += ENTRIES_A_RUN) {
            const std::size_t count = std::min(ENTRIES_A_RUN, objects.size() - first);
            placements.assign(count, VistelPlacement());
            // Reset for each run. A null here marks an object without an entry, and both later
            // steps skip it.
            written.assign(count, nullptr);
            texts.assign(count, std::string());
            for (std::size_t k = 0; k < count; ++k) {
                VistelObject& object = *objects[first + k];
                // Recorded ahead of the tests below, so an object without geometry still has its
                // shape reported as written.
                books.writtenShapes.push_back(object.initialShapeIndex);
                books.shapeBits[object.initialShapeIndex] = true;
                const auto layerIndex = static_cast<std::size_t>(settings->layerOfShape[object.initialShapeIndex]);
                const VistelLayer& layer = settings->layers[layerIndex];
                if (!layer.enabled)
                    continue;
                object.layer = layer.displayName();
                // Fills the boxes that the layer section prints, which is why the objects have to
                // be written before the layers. An object without geometry still adds to the box
                // and to the materials.
                layerBoxes[layerIndex].add(object.computeExtent());
                if (!object.geometries.empty()) {
                    if (books.stats)
                        object.countUses(*books.stats);
                    placements[k] = object.askPlacement(callbacks);
                    object.warnAboutAttributes(layer.metadata);
                    written[k] = &layer;
                }
                for (const auto& list : object.materials)
                    for (const auto& material : list)
                        if (material)
                            materials.emplace(material, layerIndex);
            }
            runBesideTheSink(
                count,
                [&](std::size_t k) {
                    if (written[k] == nullptr)
                        return;
                    // Each piece has a buffer and writer of its own and stores only into its own
                    // slot of texts. The document's writer must not be touched here, as pieces may
                    // run at the same time.
                    rapidjson::StringBuffer text;
                    VistelWriter entry(text);
                    objects[first + k]->writeEntry(entry, placements[k], written[k]->metadata);
                    texts[k].assign(text.GetString(), text.GetSize());
                },
                queue, sink);
            // The texts are read only after the run has returned, and by index, so the order in
            // the document does not depend on which piece finished first.
            for (std::size_t k = 0; k < count; ++k)
                if (written[k] != nullptr)
                    writeMadeMember(writer, buffer, queue, vistel::utf8(objects[first + k]->name), std::move(texts[k]));
        }
    });

    writeSection(writer, injector, SECTIONS[1], [&] {
        // Every enabled layer gets an entry, including one that received no objects.
        for (std::size_t i = 0; i < settings->layers.size(); ++i) {
            const VistelLayer& layer = settings->layers[i];
            if (!layer.enabled)
                continue;
            vistel::writeKey(writer, vistel::utf8(layer.displayName()));
            writer.StartObject();
            // The header has to end with a key still waiting for its value, since the object
            // opened next is that value. This is also why two objects are closed at the end.
            vistel::writeStandardHeader(writer);
            writer.StartObject();
            vistel::writeKey(writer, "name");
            vistel::writeString(writer, vistel::utf8(layer.name));
            writeDoubleArray(writer, "translation", layer.translation, &milliPrecision());
            writeDoubleArray(writer, "locationLatLon", latLon(layer.translation));
            vistel::writeKey(writer, "useLatLon");
            vistel::writeString(writer, "perObject");
            // A box to which nothing was added has no usable corners, so the extent of such a
            // layer is written as 0,0,0 to 1,1,1.
            const bool empty = !layerBoxes[i].isModified();
            const std::vector<double> lo = empty ? origin : layerBoxes[i].getMin();
            const std::vector<double> hi = empty ? std::vector<double>{1.0, 1.0, 1.0} : layerBoxes[i].getMax();
            writeCorners(writer, "extent", lo, hi, &milliPrecision());
            writeCorners(writer, "extentLatLon", latLon(lo), latLon(hi), nullptr);
            vistel::writeKey(writer, "state");
            // Any state other than HIDDEN or BACKDROP is written as VISIBLE, so the output holds
            // one of these three words.
            vistel::writeString(writer, layer.state == s::HIDDEN     ? "HIDDEN"
                                        : layer.state == s::BACKDROP ? "BACKDROP"
                                                                     : "VISIBLE");
            vistel::writeKey(writer, "interaction");
            vistel::writeString(writer, layer.interaction == v::LOCKED ? "LOCKED" : "PICKABLE");
            vistel::writeKey(writer, "group");
            vistel::writeString(writer, vistel::utf8(layer.group));
            writer.EndObject();
            writer.EndObject();
        }
    });

    writeSection(writer, injector, SECTIONS[2], [&] {
        const std::vector<std::shared_ptr<moxx::Mesh>>& meshes = objectEncoder->getMeshes().items();
        // Same scheme as for the objects, but each mesh gets an entry, so no slot needs to be
        // skipped.
        for (std::size_t first = 0; first < meshes.size(); first += ENTRIES_A_RUN) {
            const std::size_t count = std::min(ENTRIES_A_RUN, meshes.size() - first);
            texts.assign(count, std::string());
            runBesideTheSink(
                count,
                [&](std::size_t k) {
                    rapidjson::StringBuffer text;
                    VistelWriter entry(text);
                    writeVistelMeshEntry(*meshes[first + k], settings->geometryBase64, entry);
                    texts[k].assign(text.GetString(), text.GetSize());
                },
                queue, sink);
            const std::vector<std::wstring>& meshNames = objectEncoder->getMeshes().names();
            for (std::size_t k = 0; k < count; ++k) {
                // Names and meshes are matched by position: both lists are read at first + k.
                const std::wstring& name = meshNames[first + k];
                writeMadeMember(writer, buffer, queue, vistel::utf8(name), std::move(texts[k]));
                // Counted here and not in the piece, because the statistics are one shared object
                // and the pieces may run at the same time.
                if (books.stats)
                    countVistelMesh(*meshes[first + k], name, *books.stats);
            }
        }
    });

    writeSection(writer, injector, SECTIONS[3], [&] {
        for (const auto& [material, layerIndex] : materials) {
            if (settings->writeLog) {
                books.materialNames.push_back(material->name());
                // Grows in step with the names, so back() is this material's row; it stays empty
                // unless an id is stored below.
                books.textureColumn.resize(books.materialNames.size());
            }
            const VistelLayer& layer = settings->layers[layerIndex];
            // Must come before textureSettings() is read for this material, as the object encoder
            // still holds the values of the previous one.
            applyLayerTextureSettings(layer);
            VistelTextureMap mapping;
            // With textures skipped the mapping stays empty, but the material itself is still
            // written.
            if (layer.textureEncoding != v::TEXTURES_SKIP) {
                const auto& diffuse = material->diffuseMap();
                // Only element 0 is exported, and only when it is present and valid.
                if (!diffuse.empty() && diffuse.front() && diffuse.front()->isValid()) {
                    const std::shared_ptr<moxx::Texture>& texture = diffuse.front();
                    auto found = textures.find(texture);
                    if (found == textures.end()) {
                        // An id is made only for content not met before; later materials reuse it.
                        // The shared namespace keeps two different textures with the same base
                        // name from getting the same id.
                        const std::wstring id = L"tex_" + names.legalizedAndUniquified(
                                                              texture->getURI()->getBaseName(),
                                                              moxx::NamePreparator::ENTITY_TEXTURE, textureNamespace);
                        found = textures.emplace(texture, TextureEntry{id, layerIndex}).first;
                        if (settings->writeLog)
                            books.textureColumn.back() = id;
                    } else {
                        // The lowest layer index wins: a texture met first through layer 2 and
                        // then through layer 0 is written with the settings of layer 0. Materials
                        // are visited in content order, not layer order, so without the minimum
                        // the first one visited would decide.
                        found->second.layer = std::min(found->second.layer, layerIndex);
                    }
                    mapping.emplace(texture, found->second.id);
                }
            }
            vistel::writeKey(writer, vistel::utf8(material->name()));
            writeVistelMaterial(objectEncoder->textureSettings(), writer, *material, mapping);
        }
    });

    writeSection(writer, injector, SECTIONS[4], [&] {
        // Runs after the material section because that is where the map is filled; only textures
        // that a written material refers to appear here.
        for (const auto& [texture, entry] : textures) {
            applyLayerTextureSettings(settings->layers[entry.layer]);
            vistel::writeKey(writer, vistel::utf8(entry.id));
            writeVistelTexture(objectEncoder->textureSettings(), writer, texture);
        }
    });

    // Members injected for the root go into the outermost object, after all sections.
    injector.inject(writer, "root");
    writer.EndObject();
    // Materials and textures are written straight into the buffer, so everything since the last
    // mesh entry is still there and has to be queued before the final pass to the sink.
    queue.add(buffer);
    queue.passOn(sink);
}

// Takes the finished bytes through open, write, the optional statistics and close. Each way out
// releases the settings, so what is needed later is copied into locals first.
void VistelEncoder::writeOutput(mox::SimpleOutputCallbacks& callbacks, const std::string& bytes,
                                const Bookkeeping& books) {
    const std::wstring name = settings->baseName + L".tfs";
    const std::string narrowName = vistel::utf8(name);
    const bool writeLog = settings->writeLog;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t handle =
        callbacks.open(SCENE_ENCODER_ID, mox::CT_GEOMETRY, name.c_str(), mox::SimpleOutputCallbacks::SE_UTF8,
                       settings->skipExisting ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW
                                              : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS,
                       &status);
    // Keeping an existing file is a normal outcome: a warning and a plain return, with no
    // statistics and no close, as nothing was opened.
    if (status == mox::STATUS_FILE_ALREADY_EXISTS && settings->skipExisting) {
        moxx::LogWarning("Indexed Scene Cache Encoder: must not override, skipping write operation of '%1%'.") %
            narrowName;
        settings.reset();
        return;
    }
    if (status != mox::STATUS_OK) {
        moxx::LogError("Indexed Scene Cache Encoder: open callback failed for %1%") % narrowName;
        settings.reset();
        throw moxx::StatusException(status);
    }
    const mox::Status written =
        callbacks.write(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (written != mox::STATUS_OK) {
        moxx::LogError("Indexed Scene Cache Encoder: write callback failed for %1%") % narrowName;
        // The output is already open at this point, so it is closed before the throw, with an
        // empty shape list because nothing was written completely.
        callbacks.close(handle, nullptr, 0);
        settings.reset();
        throw moxx::StatusException(written);
    }
    if (writeLog && books.stats) {
        BuilderPtr geometry(mox::AttributeMapBuilder::create());
        std::int32_t polygons = 0;
        std::vector<std::wstring> meshNames;
        std::vector<std::int32_t> occurrences;
        std::vector<std::int32_t> polygonCounts;
        std::vector<std::wstring> materialTexts;
        for (const auto& row : books.stats->entries()) {
            // Adds each row once, whatever its number of occurrences: a row with 10 polygons and 3
            // occurrences adds 10 to the total.
            polygons += row.polygonCount;
            meshNames.push_back(row.name);
            occurrences.push_back(row.instanceOccurrences);
            polygonCounts.push_back(row.polygonCount);
            materialTexts.push_back(materialUsesText(row));
        }
        geometry->setInt(L"Total Polygons", polygons);
        geometry->setInt(L"Total Meshes", static_cast<std::int32_t>(meshNames.size()));
        // The pointers refer to strings in meshNames, so they are taken only after the loop has
        // finished growing it.
        const auto namePointers = textPointers(meshNames);
        geometry->setStringArray(L"Name", namePointers.data(), namePointers.size());
        geometry->setIntArray(L"Instance Occurrences", occurrences.data(), occurrences.size());
        geometry->setIntArray(L"Polygons", polygonCounts.data(), polygonCounts.size());
        const auto materialPointers = textPointers(materialTexts);
        geometry->setStringArray(L"Material", materialPointers.data(), materialPointers.size());
        const MapPtr geometryReport(geometry->createAttributeMap());
        // Both reports refer to the handle, so they have to be sent before the output is closed.
        callbacks.logStats(handle, books.writtenShapes.data(), books.writtenShapes.size(), mox::CT_GEOMETRY,
                           geometryReport.get());

        BuilderPtr material(mox::AttributeMapBuilder::create());
        material->setInt(L"Total Materials", static_cast<std::int32_t>(books.materialNames.size()));
        const auto materialNames = textPointers(books.materialNames);
        material->setStringArray(L"Name", materialNames.data(), materialNames.size());
        std::vector<std::wstring> column = books.textureColumn;
        column.resize(books.materialNames.size());
        const auto columnPointers = textPointers(column);
        material->setStringArray(L"Texture_0", columnPointers.data(), columnPointers.size());
        const MapPtr materialReport(material->createAttributeMap());
        callbacks.logStats(handle, nullptr, 0, mox::CT_MATERIAL, materialReport.get());
    }
    // From here on the settings are gone, also when the close below fails; only the locals and the
    // books may be used.
    settings.reset();
    std::vector<std::size_t> indices;
    // Turns the bits into ascending indices without repeats: objects from shapes 4, 2 and 4 are
    // logged above as 4, 2, 4 but passed to close as 2, 4.
    for (std::size_t i = 0; i < books.shapeBits.size(); ++i)
        if (books.shapeBits[i])
            indices.push_back(i);
    const mox::Status closed = callbacks.close(handle, indices.data(), indices.size());
    if (closed != mox::STATUS_OK) {
        moxx::LogError("Indexed Scene Cache Encoder: close callback failed for %1%") % narrowName;
        throw moxx::StatusException(closed);
    }
}
