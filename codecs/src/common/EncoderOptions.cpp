/*
 * Holds the option vocabulary that encoders share and reads option values out of an attribute map.
 * Keys, labels, defaults and enumerant tables are function-local statics, built on first use and
 * returned by reference, so they can be used from other static initialisers regardless of order.
 * The readers compare the stored type before fetching a value, so a null map or a value of another
 * type gives the fallback, or an empty result for arrays. Enum options are stored as text;
 * readEnumOption turns the text into an id, and the getters for single options just supply key,
 * table and fallback.
 */
#include "common/EncoderOptions.h"

#include "moxx/EncodeOptionsAnnotator.h"
#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <atomic>

namespace common::options {

// The key text is the option's identifier turned into a string: an entry baseName yields
// baseNameKey(), which returns "baseName". Renaming an entry therefore changes the key that hosts
// have to pass.
#define MOX_CODECS_DEFINE_OPTION(option, label, description)                                                           \
    const std::wstring& option##Key() {                                                                                \
        static const std::wstring text = L## #option;                                                                  \
        return text;                                                                                                   \
    }                                                                                                                  \
    const std::wstring& option##Label() {                                                                              \
        static const std::wstring text = label;                                                                        \
        return text;                                                                                                   \
    }                                                                                                                  \
    const std::wstring& option##Description() {                                                                        \
        static const std::wstring text = description;                                                                  \
        return text;                                                                                                   \
    }
// Each entry of the list becomes three functions here: key, label and description.
MOX_CODECS_OPTION_TEXTS(MOX_CODECS_DEFINE_OPTION)
#undef MOX_CODECS_DEFINE_OPTION

namespace {

// One string object serves several defaults as well as emptyLayerUID, so these cannot be told
// apart by address.
const std::wstring& emptyText() {
    static const std::wstring text;
    return text;
}

} // namespace

const std::wstring& applicationNameDefault() {
    return emptyText();
}
const std::wstring& applicationVersionDefault() {
    return emptyText();
}
const std::wstring& applicationStringDefault() {
    return emptyText();
}
const std::wstring& applicationVendorDefault() {
    return emptyText();
}
const std::wstring& authorDefault() {
    return emptyText();
}
const std::wstring& outputPathDefault() {
    return emptyText();
}
const std::wstring& tempPathDefault() {
    return emptyText();
}
const std::wstring& baseNameDefault() {
    static const std::wstring text = L"base_name";
    return text;
}
const std::wstring& shapeNameDelimiterDefault() {
    static const std::wstring text = L"_";
    return text;
}

// Variadic because the preprocessor splits the braced rows at their commas; __VA_ARGS__ puts them
// together again. The rows are static too, so they live as long as the table built from them.
#define MOX_CODECS_ENUM(name, ...)                                                                                     \
    const moxx::StringEnum& name() {                                                                                   \
        static const moxx::StringEnum::PodItem rows[] = {__VA_ARGS__};                                                 \
        static const moxx::StringEnum enumerants(rows);                                                                \
        return enumerants;                                                                                             \
    }

// A row is id, stored text and description: the stored text "START_SHAPE" reads as 1. The ids are
// relied on elsewhere, for instance the local offset ids 1 to 4 are the modes that computeOffset
// tests, so rows must not be renumbered on their own.
MOX_CODECS_ENUM(fileGranularityEnumerants, {0, L"MEMORY_BUDGET", L"One file as long as Memory Budget is not exceeded"},
                {1, L"START_SHAPE", L"One file per start shape"})
MOX_CODECS_ENUM(meshGranularityEnumerants, {0, L"AS_GENERATED", L"Do not merge any meshes"},
                {1, L"PER_MATERIAL", L"Merge meshes by material"},
                {2, L"INSTANCED", L"Reuse asset instances, merge generated meshes by material"})
MOX_CODECS_ENUM(vertexIndexingEnumerants, {0, L"INDEXED", L"Allow shared vertices"},
                {1, L"SEPARATED", L"Force separated vertices"})
MOX_CODECS_ENUM(vertexNormalsEnumerants, {0, L"PASS", L"Write vertex normals"},
                {1, L"NONE", L"Do not write any vertex normals"},
                {2, L"SET_MISSING", L"Write face normal if vertex normal is missing"},
                {3, L"SET_ALL", L"Always write face normal"})
MOX_CODECS_ENUM(normalsIndexingEnumerants, {0, L"INDEXED", L"Allow shared normals"},
                {1, L"SEPARATED", L"Force separated normals"})
MOX_CODECS_ENUM(textureCoordinatesEnumerants, {0, L"NONE", L"Do not write any UVs"},
                {1, L"FIRST", L"Only write first layer of UVs"}, {2, L"ALL", L"Write all UV layers"})
MOX_CODECS_ENUM(localOffsetEnumerants, {0, L"NONE", L"None"}, {1, L"MODEL_CENTROID", L"Model Centroid"},
                {2, L"MODEL_CENTROID_BOTTOM", L"Model Centroid Bottom"}, {3, L"SHAPE_CENTROID", L"Shape Centroid"},
                {4, L"SHAPE_CENTROID_BOTTOM", L"Shape Centroid Bottom"})
MOX_CODECS_ENUM(fileTypeEnumerants, {0, L"TEXT", L"Text"}, {1, L"BINARY", L"Binary"})
MOX_CODECS_ENUM(existingFilesEnumerants, {0, L"OVERWRITE", L"Overwrite existing files"},
                {1, L"SKIP", L"Skip existing files"})
MOX_CODECS_ENUM(facesWithHolesEnumerants, {0, L"PASS", L"Write as holes"},
                {1, L"TRIANGULATE_FACES_WITH_HOLES", L"Triangulate faces with holes"},
                {2, L"DISCARD_HOLES", L"Discard holes"}, {3, L"CONVERT_HOLES_TO_FACES", L"Convert holes to faces"})
MOX_CODECS_ENUM(colladaVersionEnumerants, {0, L"COLLADA_1_4_1", L"COLLADA 1.4.1"},
                {1, L"COLLADA_1_5_0", L"COLLADA 1.5.0"})
MOX_CODECS_ENUM(reportModeEnumerants, {0, L"NONE", L"No Lumo reports are exported."},
                {1, L"PROPAGATE_TO_LEAF", L"Create <extra> tags per node with depth-first-accumulated reports."})
#undef MOX_CODECS_ENUM

const moxx::StringEnum& facesWithHolesWithoutPassEnumerants() {
    // Built from rows 1, 2 and 3 of the full table, so the texts exist only once and PASS (0) is
    // left out. getFacesWithHoles reads against the full table and can still return HOLES_PASS.
    static const moxx::StringEnum enumerants(facesWithHolesEnumerants(), {1, 2, 3});
    return enumerants;
}

const moxx::StringEnum& groups() {
    static std::atomic<std::int32_t> word{0};
    // The guard lives until the function returns and so spans the initialisation of the table
    // below. Its word has a constant initialiser and is ready before any call.
    util::StaticInitGuard guard(&word);
    // The table is allocated once and not deleted, so no destructor runs at exit and the reference
    // stays valid during shutdown.
    static const moxx::StringEnum* table = [] {
        // Callers look rows up by the GROUP_ constants, so these ids and the constants must change
        // together.
        static const moxx::StringEnum::PodItem rows[] = {
            {0, L"General Settings", L"Generally used settings like file name, etc."},
            {1, L"Granularity Settings", L"Settings which influence the granularity of the exported data."},
            {2, L"Geometry Settings", L"Geometry processing options."},
            {3, L"Material Settings", L"Material processing options."},
            {4, L"Texture Settings", L"Texture processing options."},
            {5, L"Advanced Settings", L"Advanced or rarely used settings."},
            {6, L"Layer Settings", L"Per-layer settings."},
        };
        return new moxx::StringEnum(rows);
    }();
    return *table;
}

// The keys with the "/enc/" prefix are written out by hand, because the option macro also forms
// function names from its entry, and a slash cannot be part of one.
const std::wstring& metaDataOrderKey() {
    static const std::wstring key = L"/enc/metaDataOrder";
    return key;
}
const std::wstring& layerNameKey() {
    static const std::wstring key = L"/enc/layerName";
    return key;
}
const std::wstring& layerUIDKey() {
    static const std::wstring key = L"/enc/layerUID";
    return key;
}
const std::wstring& polygonOffsetKey() {
    static const std::wstring key = L"/enc/polygonOffset";
    return key;
}
const std::wstring& emptyLayerUID() {
    return emptyText();
}

void annotateErrorFallback(moxx::EncodeOptionsAnnotator& annotator) {
    const std::wstring& key = errorFallbackKey();
    annotator.setLabel(key, errorFallbackLabel());
    annotator.setDescription(key, errorFallbackDescription());
    annotator.setOrder(key, 1020.0);
    // Title and number come from the same constant, so they cannot drift apart.
    annotator.setGroup(key, groups().getValueById(GROUP_GENERAL), GROUP_GENERAL);
    annotator.flagAsHidden(key);
}

std::wstring uvSetName(unsigned int set) {
    // The number is used as it is, without an offset: set 0 is "uvSet0".
    return L"uvSet" + std::to_wstring(set);
}

} // namespace common::options

namespace common {

namespace {

// The gate in front of the typed getters: a value is fetched only after its type is known to
// match. A null map counts as not having the type, which is why the readers below accept null
// options.
bool hasType(const mox::AttributeMap* options, const std::wstring& key, mox::Attributable::PrimitiveType type) {
    if (options == nullptr)
        return false;
    mox::Status status = mox::STATUS_OK;
    const mox::Attributable::PrimitiveType actual = options->getType(key.c_str(), &status);
    // The type is considered only if the query succeeded; a failed query counts as a mismatch.
    return status == mox::STATUS_OK && actual == type;
}

} // namespace

// Three cases give the fallback: no string value under the key, a null string, and a text the
// table does not know. The fallback itself is not checked against the table.
std::int32_t readEnumOption(const mox::AttributeMap* options, const std::wstring& key,
                            const moxx::StringEnum& enumerants, std::int32_t fallback) {
    if (!hasType(options, key, mox::Attributable::PT_STRING))
        return fallback;
    const wchar_t* value = options->getString(key.c_str());
    if (value == nullptr)
        return fallback;
    const std::int32_t id = enumerants.getIdByValue(value);
    // A negative id stands for an unknown text, so table rows need ids from 0 up. With the mesh
    // granularity table, "PER_MATERIAL" gives 1, while a misspelt text gives the fallback and no
    // error.
    return id < 0 ? fallback : id;
}

std::int32_t getFileGranularity(const mox::AttributeMap* options) {
    return readEnumOption(options, options::fileGranularityKey(), options::fileGranularityEnumerants(),
                          options::MEMORY_BUDGET);
}
// A missing or unknown value means INSTANCED here, not row 0 of the table.
std::int32_t getMeshGranularity(const mox::AttributeMap* options) {
    return readEnumOption(options, options::meshGranularityKey(), options::meshGranularityEnumerants(),
                          options::INSTANCED);
}
// The fallback 0 is INDEXED, which allows shared vertices.
std::int32_t getVertexIndexing(const mox::AttributeMap* options) {
    return readEnumOption(options, options::vertexIndexingKey(), options::vertexIndexingEnumerants(), 0);
}
std::int32_t getTextureCoordinates(const mox::AttributeMap* options) {
    return readEnumOption(options, options::textureCoordinatesKey(), options::textureCoordinatesEnumerants(),
                          options::UVS_ALL);
}
// The id can go straight into computeOffset as its mode; the fallback 0 is NONE and gives a zero
// offset there.
std::int32_t getLocalOffset(const mox::AttributeMap* options) {
    return readEnumOption(options, options::localOffsetKey(), options::localOffsetEnumerants(), 0);
}
std::int32_t getFacesWithHoles(const mox::AttributeMap* options) {
    return readEnumOption(options, options::facesWithHolesKey(), options::facesWithHolesEnumerants(),
                          options::HOLES_PASS);
}
// The fallback 0 selects COLLADA 1.4.1.
std::int32_t getColladaVersion(const mox::AttributeMap* options) {
    return readEnumOption(options, options::colladaVersionKey(), options::colladaVersionEnumerants(), 0);
}
// The fallback 0 is NONE, so reports are exported only on request.
std::int32_t getReportMode(const mox::AttributeMap* options) {
    return readEnumOption(options, options::reportModeKey(), options::reportModeEnumerants(), 0);
}

void getBaseName(const mox::AttributeMap* options, std::wstring& out) {
    // The default applies when no string is stored. A stored empty text is returned as it is, so
    // the result can be empty.
    out = readString(options, options::baseNameKey(), options::baseNameDefault());
}

// On false, out is left as it was, so a caller can preset it. On true it is overwritten, with
// empty text if the stored pointer is null.
bool readStringOptionUtf8(const mox::AttributeMap* options, const std::wstring& key, std::string& out) {
    if (!hasType(options, key, mox::Attributable::PT_STRING))
        return false;
    const wchar_t* value = options->getString(key.c_str());
    out = util::StringUtils::toUTF8(value == nullptr ? std::wstring() : std::wstring(value));
    return true;
}

// The type must match exactly: an integer 1 stored under the key is not taken as true but gives
// the fallback.
bool readBool(const mox::AttributeMap* options, const std::wstring& key, bool fallback) {
    return hasType(options, key, mox::Attributable::PT_BOOL) ? options->getBool(key.c_str()) : fallback;
}

std::int32_t readInt(const mox::AttributeMap* options, const std::wstring& key, std::int32_t fallback) {
    return hasType(options, key, mox::Attributable::PT_INT) ? options->getInt(key.c_str()) : fallback;
}

// Integers are not widened: a value stored as the integer 2 gives the fallback, not 2.0.
double readFloat(const mox::AttributeMap* options, const std::wstring& key, double fallback) {
    return hasType(options, key, mox::Attributable::PT_FLOAT) ? options->getFloat(key.c_str()) : fallback;
}

std::wstring readString(const mox::AttributeMap* options, const std::wstring& key, const std::wstring& fallback) {
    if (!hasType(options, key, mox::Attributable::PT_STRING))
        return fallback;
    const wchar_t* value = options->getString(key.c_str());
    // A null string of the right type becomes empty text and not the fallback, unlike in
    // readEnumOption.
    return value == nullptr ? std::wstring() : std::wstring(value);
}

std::vector<std::wstring> readStringArray(const mox::AttributeMap* options, const std::wstring& key) {
    std::vector<std::wstring> out;
    // There is no fallback parameter: a null map, a value of another type and an array without
    // entries all give an empty vector.
    if (options == nullptr || options->getType(key.c_str()) != mox::Attributable::PT_STRING_ARRAY)
        return out;
    std::size_t count = 0;
    const wchar_t* const* values = options->getStringArray(key.c_str(), &count);
    // The pointer is tested in the loop condition, so a null array yields nothing whatever the
    // count says. A null entry becomes empty text instead of being dropped, which keeps the
    // positions equal to those in the stored array.
    for (std::size_t i = 0; values != nullptr && i < count; ++i)
        out.emplace_back(values[i] != nullptr ? values[i] : L"");
    return out;
}

} // namespace common
