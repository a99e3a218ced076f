/*
 * Supplies the texts, enumerations and reader functions through which encoders look up options in
 * a mox::AttributeMap. A single macro table lists key, label and description for each option and
 * is expanded here into accessor declarations, so a new option starts as a new row. The enumerant
 * accessors pair the strings stored in an options map with ids, and plain enums give many of those
 * ids a C++ name. A caller hands a map, a key accessor and an enumeration to a reader in namespace
 * common, gets back an id, and compares it with the enums in common::options.
 */
#pragma once

#include "mox/AttributeMap.h"
#include "moxx/StringEnum.h"

#include <cstdint>
#include <string>
#include <vector>

namespace moxx {
// A forward declaration is enough, since the class appears below only as a reference parameter of
// annotateErrorFallback.
class EncodeOptionsAnnotator;
}

// The option vocabulary shared by the library's encoders: keys, labels, descriptions and shared
// defaults (each a process-wide text built on first use), the enumerations of the enumerated
// options, the option groups, the initial-shape attribute keys, and readers that map option
// values back to enumeration ids with a fixed fallback.
namespace common::options {

// NAME(option, label, description). An empty text: the vocabulary has none for that option.
#define MOX_CODECS_OPTION_TEXTS(NAME)                                                                                  \
    NAME(applicationName, L"Application Name", L"Name of application.")                                                \
    NAME(applicationVersion, L"Application Version", L"Version of application.")                                       \
    NAME(applicationString, L"Application", L"Name and version of application.")                                       \
    NAME(applicationVendor, L"Application Vendor", L"Vendor of application.")                                          \
    NAME(author, L"Author", L"Author of data.")                                                                        \
    NAME(outputPath, L"Output Path", L"Path to the output location.")                                                  \
    NAME(tempPath, L"", L"")                                                                                           \
    NAME(baseName, L"Base Name", L"The base name for all files.")                                                      \
    NAME(errorFallback, L"Error Fallback",                                                                             \
         L"Fall back to start shape geometry, if generation fails. Else, ignore failed start shapes.")                 \
    NAME(emitReports, L"", L"")                                                                                        \
    NAME(fileGranularity, L"File Granularity", L"Specifies the partition of the generated geometry into files.")       \
    NAME(memoryBudget, L"Memory Budget (MBytes)",                                                                      \
         L"Specifies the size limit in megabytes per exported file (value 0 = unlimited). Please note: The size is "   \
         L"measured on the unoptimized geometry, i.e. the final size may vary. The check is only performed per input " \
         L"shape.")                                                                                                    \
    NAME(createShapeGroups, L"Create Shape Groups",                                                                    \
         L"Create a group/transformation node per shape. Note that generated geometry is only merged inside a shape "  \
         L"if enabled.")                                                                                               \
    NAME(meshGranularity, L"Mesh Granularity", L"Specifies the processing of meshes.")                                 \
    NAME(includeMaterials, L"Include Materials", L"Exports material definitions (e.g. color, textures, ...).")         \
    NAME(collectTextures, L"Collect Textures",                                                                         \
         L"Collects all used textures and copies them into the target folder. All texture references are adjusted "    \
         L"accordingly.")                                                                                              \
    NAME(createTextureAtlases, L"Create Texture Atlases",                                                              \
         L"Creates texture atlases which combine a set of textures into one, thus reducing the number of textures "    \
         L"and materials. All textures except COLORMAPs are removed.")                                                 \
    NAME(maxAtlasDim, L"Texture Atlas Max Dimension (2^n)",                                                            \
         L"Specifies the maximal dimension of the texture atlases in power-of-2 pixels, e.g. 11 gives a 2048x2048 "    \
         L"Atlas.")                                                                                                    \
    NAME(atlasAddWrapBorder, L"Texture Atlas Border",                                                                  \
         L"Add a border of clamped pixels to protect against wrap mode bleeding.")                                     \
    NAME(vertexIndexing, L"", L"")                                                                                     \
    NAME(vertexNormals, L"Vertex Normals", L"Controls the export of vertex normals.")                                  \
    NAME(normalsIndexing, L"", L"")                                                                                    \
    NAME(textureCoordinates, L"Texture Coordinates", L"Choose which - if any - texture coordinate layers to export.")  \
    NAME(writeLog, L"Write Log", L"Write log file with statistics about this export session.")                         \
    NAME(localOffset, L"Local Offset", L"Local (= per shape or model) offset for exported geometry.")                  \
    NAME(globalOffset, L"Global Offset", L"Global (= for all shapes/models) offset for exported geometry.")            \
    NAME(globalScalingFactor, L"Global Scaling Factor", L"")                                                           \
    NAME(fileType, L"", L"")                                                                                           \
    NAME(compression, L"Compression", L"")                                                                             \
    NAME(embedTextures, L"", L"")                                                                                      \
    NAME(shapeNameDelimiter, L"Shape Name Delimiter", L"Delimiting character for resolution of shape name clashes.")   \
    NAME(existingFiles, L"Existing Files",                                                                             \
         L"Specifies how files should be written during the export run. The log file will be written anyways.")        \
    NAME(vertexPrecision, L"Vertex Precision", L"Specifies the minimal distance between vertices.")                    \
    NAME(normalPrecision, L"Normal Precision", L"Specifies the minimal difference between normals.")                   \
    NAME(texcoordPrecision, L"Texture Coordinate Precision", L"Specifies the minimal distance between texels.")        \
    NAME(mergeVertices, L"Merge Vertices Within Precision",                                                            \
         L"Finds co-incidental vertices (using the precision distance) and shares their index.")                       \
    NAME(mergeNormals, L"Merge Normals Within Precision",                                                              \
         L"Finds parallel normals (using the precision distance) and shares their index.")                             \
    NAME(mergeTexcoords, L"Merge Texture Coordinates Within Precision",                                                \
         L"Finds identical texture coordinates (using the precision distance) and shares their index.")                \
    NAME(triangulateMeshes, L"Triangulate Meshes", L"Triangulate resulting meshes.")                                   \
    NAME(facesWithHoles, L"Faces With Holes", L"Specifies how faces with holes should be handled during the export.")  \
    NAME(textureName, L"Texture Name", L"Texture base name.")                                                          \
    NAME(colladaVersion, L"", L"")                                                                                     \
    NAME(reportMode, L"", L"")

// Turns one table row into three accessors by token pasting: the row for author gives authorKey(),
// authorLabel() and authorDescription(). The first column must therefore be a plain identifier.
// The two text columns are ignored in this expansion, so editing a label changes no declaration.
#define MOX_CODECS_DECLARE_OPTION(option, label, description)                                                          \
    const std::wstring& option##Key();                                                                                 \
    const std::wstring& option##Label();                                                                               \
    const std::wstring& option##Description();
// Rows with empty texts are expanded as well, so tempPathLabel() is declared just like
// authorLabel(). Only the declaring macro is undefined afterwards. The table macro stays visible
// to includers, which can expand the same rows with a macro of their own and so stay in step with
// this list.
MOX_CODECS_OPTION_TEXTS(MOX_CODECS_DECLARE_OPTION)
#undef MOX_CODECS_DECLARE_OPTION

// Shared defaults: empty texts for the application, author and path options, "base_name" and
// "_".
const std::wstring& applicationNameDefault();
const std::wstring& applicationVersionDefault();
// The application name, version and combined string are three separate options, each with its own
// default. Nothing declared here derives one from another.
const std::wstring& applicationStringDefault();
const std::wstring& applicationVendorDefault();
const std::wstring& authorDefault();
const std::wstring& outputPathDefault();
// tempPath has empty label and description columns in the table and still takes part here with a
// default.
const std::wstring& tempPathDefault();
// This is the "base_name" text, the same one that getBaseName is documented to give for a missing
// option, so the two have to change together.
const std::wstring& baseNameDefault();
// This is the "_" text. It belongs to the option that separates parts of a shape name when names
// clash.
const std::wstring& shapeNameDelimiterDefault();

// Enumerations; every row's id equals its position.
const moxx::StringEnum& fileGranularityEnumerants();
// The ids have to agree with MeshGranularity below. As an id equals its row's position, a row
// inserted in the middle would shift the later ids away from the enum, while a row added at the
// end leaves them alone.
const moxx::StringEnum& meshGranularityEnumerants();
// No enum in this header names these ids, so a caller of getVertexIndexing works with the bare row
// number.
const moxx::StringEnum& vertexIndexingEnumerants();
// The ids correspond to VertexNormals. There is no dedicated reader for this option below;
// readEnumOption with vertexNormalsKey() and this enumeration serves instead, and the caller picks
// the fallback.
const moxx::StringEnum& vertexNormalsEnumerants();
// This one has neither a named enum nor a dedicated reader here, so both the fallback and the
// meaning of an id are up to the code that calls readEnumOption.
const moxx::StringEnum& normalsIndexingEnumerants();
const moxx::StringEnum& textureCoordinatesEnumerants();
// The rows are read through getLocalOffset, whose result is a bare id without a matching enum in
// this header.
const moxx::StringEnum& localOffsetEnumerants();
// The option has a key but no label or description text, and its value is read with the general
// readEnumOption.
const moxx::StringEnum& fileTypeEnumerants();
const moxx::StringEnum& existingFilesEnumerants();
// The full list, whose ids 0 to 3 are the values of FacesWithHoles.
const moxx::StringEnum& facesWithHolesEnumerants();
// facesWithHoles without PASS: ids 1, 2, 3.
const moxx::StringEnum& facesWithHolesWithoutPassEnumerants();
// The COLLADA encoder's enumerations, read by the shared readers below.
const moxx::StringEnum& colladaVersionEnumerants();
// Read through getReportMode; the ids have no named enum in this header.
const moxx::StringEnum& reportModeEnumerants();

// These enums are unscoped with a fixed std::int32_t base, so an enumerator converts implicitly to
// the type the readers take and return: options::OVERWRITE can be passed straight in as a
// fallback. Their enumerators share the namespace common::options, so each name must be unique
// across all of them.
enum FileGranularity : std::int32_t { MEMORY_BUDGET = 0, START_SHAPE = 1 };
// The numbers are row ids of meshGranularityEnumerants, so an enumerator and its row must move
// together.
enum MeshGranularity : std::int32_t { AS_GENERATED = 0, PER_MATERIAL = 1, INSTANCED = 2 };
// The NORMALS_ prefix is needed because the enumerators are unscoped: a bare NONE or PASS would
// soon collide with the like-named choices of the other options.
enum VertexNormals : std::int32_t { NORMALS_PASS = 0, NORMALS_NONE = 1, NORMALS_SET_MISSING = 2, NORMALS_SET_ALL = 3 };
// Selects how many texture coordinate layers are exported: none for 0, the first for 1, all of
// them for 2.
enum TextureCoordinates : std::int32_t { UVS_NONE = 0, UVS_FIRST = 1, UVS_ALL = 2 };
// OVERWRITE is also the fallback used by getExistingFiles, so a misspelt option value reads as 0
// and not as SKIP.
enum ExistingFiles : std::int32_t { OVERWRITE = 0, SKIP = 1 };
// These values serve both hole enumerations. The list without PASS keeps ids 1 to 3, so
// DISCARD_HOLES is 2 whichever list a string was looked up in. In that shorter list an id is not
// the row's position: id 1 stands in the first row, so code must look rows up by id there and not
// index with it.
enum FacesWithHoles : std::int32_t {
    HOLES_PASS = 0,
    TRIANGULATE_FACES_WITH_HOLES = 1,
    DISCARD_HOLES = 2,
    CONVERT_HOLES_TO_FACES = 3
};

// The option groups (id, group name, description), built once under a once-guard.
const moxx::StringEnum& groups();
// Ids into groups(), under which options are arranged for display. GROUP_GENERAL is the group 0
// that annotateErrorFallback uses. The numbers have to match the rows of groups(), so reordering
// one side alone would move options into another group.
enum Group : std::int32_t {
    GROUP_GENERAL = 0,
    GROUP_GRANULARITY = 1,
    GROUP_GEOMETRY = 2,
    GROUP_MATERIAL = 3,
    GROUP_TEXTURE = 4,
    GROUP_ADVANCED = 5,
    GROUP_LAYER = 6
};

// Initial-shape attribute keys.
const std::wstring& metaDataOrderKey();
// Names an attribute of an initial shape and not an encoder option. That is why it is absent from
// the macro table and has no label or description accessor.
const std::wstring& layerNameKey();
const std::wstring& layerUIDKey();
const std::wstring& polygonOffsetKey();
const std::wstring& emptyLayerUID();

// "errorFallback": label, description, order 1020, group "General Settings" (0), hidden.
void annotateErrorFallback(moxx::EncodeOptionsAnnotator& annotator);

// "uvSet" and the decimal number.
std::wstring uvSetName(unsigned int set);

} // namespace common::options

namespace common {

// Enumerated options: the id of the row whose value equals the option's string exactly; the
// fallback when the option is absent, not a string or unknown. Null options give the fallback.
std::int32_t readEnumOption(const mox::AttributeMap* options, const std::wstring& key,
                            const moxx::StringEnum& enumerants, std::int32_t fallback);
// The dedicated readers take no fallback argument: each one fixes its own key, enumeration and
// fallback, so encoders cannot disagree about them. The result is a plain integer to compare with
// the matching enum, here FileGranularity. Matching is exact, so a value that differs only in
// letter case counts as unknown.
std::int32_t getFileGranularity(const mox::AttributeMap* options);
// Compare the result with the MeshGranularity values.
std::int32_t getMeshGranularity(const mox::AttributeMap* options);
std::int32_t getVertexIndexing(const mox::AttributeMap* options);
// Compare the result with the UVS_ values.
std::int32_t getTextureCoordinates(const mox::AttributeMap* options);
std::int32_t getLocalOffset(const mox::AttributeMap* options);
// Compare the result with the FacesWithHoles values, which hold for either hole enumeration.
std::int32_t getFacesWithHoles(const mox::AttributeMap* options);
std::int32_t getColladaVersion(const mox::AttributeMap* options);
std::int32_t getReportMode(const mox::AttributeMap* options);

// "baseName", or "base_name" when absent or not a string.
void getBaseName(const mox::AttributeMap* options, std::wstring& out);
// The string option in UTF-8; false (out unchanged) when absent or not a string.
bool readStringOptionUtf8(const mox::AttributeMap* options, const std::wstring& key, std::string& out);

// Typed reads with a fallback for absent or mistyped options.
bool readBool(const mox::AttributeMap* options, const std::wstring& key, bool fallback);
// A fallback looks the same as a stored value that happens to equal it. A caller that must tell an
// absent option from a set one has to ask the map itself or try two different fallbacks.
std::int32_t readInt(const mox::AttributeMap* options, const std::wstring& key, std::int32_t fallback);
double readFloat(const mox::AttributeMap* options, const std::wstring& key, double fallback);
// The text is returned by value, so it stays usable after the options map is gone, and the
// fallback may be a temporary.
std::wstring readString(const mox::AttributeMap* options, const std::wstring& key, const std::wstring& fallback);
// The string array, empty when absent or of another type; a null item reads as an empty text.
std::vector<std::wstring> readStringArray(const mox::AttributeMap* options, const std::wstring& key);

} // namespace common
