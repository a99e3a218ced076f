#include "VistelSupport.h"

#include "mox/EncoderInfo.h"
#include "mox/RuleFileInfo.h"

#include <algorithm>
#include <sstream>

namespace {

using namespace vistelt;

std::string text(const wchar_t* t) {
    return util::StringUtils::toUTF8(t != nullptr ? t : L"");
}

// name(key=value,...) for each annotation of the key, in order, separated by blanks.
std::string annotationsOf(const mox::EncoderInfo& info, const std::wstring& key) {
    std::ostringstream out;
    const std::size_t count = info.getAnnotationCount(key.c_str());
    for (std::size_t i = 0; i < count; ++i) {
        const mox::Annotation* a = info.getAnnotation(key.c_str(), i);
        out << (i > 0 ? " " : "") << text(a->getName());
        if (a->getArgumentCount() == 0)
            continue;
        out << "(";
        for (std::size_t j = 0; j < a->getArgumentCount(); ++j) {
            const mox::AnnotationArgument* arg = a->getArgument(j);
            out << (j > 0 ? "," : "");
            if (*arg->getKey() != L'\0')
                out << text(arg->getKey()) << "=";
            switch (arg->getType()) {
            case mox::RVT_BOOL: out << (arg->getBool() ? "true" : "false"); break;
            case mox::RVT_FLOAT: out << arg->getFloat(); break;
            default: out << text(arg->getString());
            }
        }
        out << ")";
    }
    return out.str();
}

std::vector<std::wstring> keysOf(const wchar_t* const* keys, std::size_t count) {
    return std::vector<std::wstring>(keys, keys + count);
}

struct Row {
    std::wstring key;
    std::string annotations;
};

std::string base(const std::string& label, const std::string& description, const std::string& order,
                 const std::string& group, int groupOrder) {
    return "@Label(" + label + ") @Description(" + description + ") @Order(" + order + ") @Group(name=" + group +
           ",order=" + std::to_string(groupOrder) + ")";
}
const std::string GEN = "General Settings";
const std::string GEO = "Geometry Settings";
const std::string MAT = "Material Settings";
const std::string TEX = "Texture Settings";
const std::string ADV = "Advanced Settings";
const std::string LAY = "Layer Settings";
const std::string RANGE_PRECISION = " @Range(0=1e-05,1=1)";
const std::string METADATA = " @Range(NONE=None,ATTRIBUTES=Attributes,REPORTS=Reports,ALL=All)";
const std::string INTERACTION = " @Range(PICKABLE=Pickable,LOCKED=Locked)";
const std::string TEXTURES = " @Range(SKIP=No textures,TRY_TO_REUSE_SOURCE=Try to keep source texture data; reencode "
                             "only if necessary,REENCODE=Reencode textures)";
const std::string ERROR_FALLBACK =
    base("Error Fallback", "Fall back to start shape geometry, if generation fails. Else, ignore failed start shapes.",
         "1020", GEN, 0) +
    " @Hidden";
const std::string PRECISIONS[] = {
    base("Vertex Precision", "Specifies the minimal distance between vertices.", "9010", GEO, 2) + RANGE_PRECISION,
    base("Normal Precision", "Specifies the minimal difference between normals.", "9020", GEO, 2) + RANGE_PRECISION,
    base("Texture Coordinate Precision", "Specifies the minimal distance between texels.", "9030", GEO, 2) +
        RANGE_PRECISION};

void expectRows(const mox::EncoderInfo& info, const std::vector<Row>& rows) {
    // The description keeps no order of its keys (and adds a state key per option).
    std::size_t count = 0;
    std::vector<std::wstring> keys;
    const wchar_t* const* defaultKeys = info.getDefaultOptionKeys(&count);
    for (const std::wstring& key : keysOf(defaultKeys, count))
        if (key.size() < 6 || key.compare(key.size() - 6, 6, L"_state") != 0)
            keys.push_back(key);
    std::vector<std::wstring> expected;
    for (const Row& row : rows)
        expected.push_back(row.key);
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    for (const Row& row : rows)
        EXPECT_EQ(annotationsOf(info, row.key), row.annotations) << narrow(row.key);
}

void expectInitialShapeAttributes(const mox::EncoderInfo& info, const std::wstring& id) {
    const std::wstring elevation = L"/enc/" + id + L"/elevationMode";
    std::size_t count = 0;
    const wchar_t* const* attributeKeys = info.getInitialShapeAttributeKeys(&count);
    auto keys = keysOf(attributeKeys, count);
    std::sort(keys.begin(), keys.end());
    std::vector<std::wstring> expected{L"/enc/metaDataOrder", L"/enc/layerName", L"/enc/layerUID", elevation};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(info.getKeyType(L"/enc/metaDataOrder"), mox::Attributable::PT_STRING_ARRAY);
    EXPECT_EQ(info.getKeyType(elevation.c_str()), mox::Attributable::PT_STRING);
    EXPECT_EQ(annotationsOf(info, L"/enc/metaDataOrder"),
              "@Description(Defines an order on the entries in the '/enc/metaData/' namespace.)");
    EXPECT_EQ(annotationsOf(info, L"/enc/layerName"),
              "@Description(The name of the layer the initial shape (object) belongs to.) @Mandatory");
    EXPECT_EQ(annotationsOf(info, L"/enc/layerUID"),
              "@Description(The unique ID of the layer the initial shape (object) belongs to.) @Mandatory");
    EXPECT_EQ(annotationsOf(info, elevation),
              "@Description(Controls the 'elevationMode' attribute of a Townforge Vistel object.) "
              "@Range(clampToGround=,relativeToGround=,altitude=) @Mandatory");
}

struct Info {
    explicit Info(const wchar_t* id) : info(mox::createEncoderInfo(id)) {}
    moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo> info;
};

TEST(VistelOptions, ObjectEncoderInfoFollowsItsTable) {
    StartedCodecs started;
    Info i(OBJECTS);
    ASSERT_TRUE(i.info);
    EXPECT_EQ(text(i.info->getName()), "Townforge Vistel Object Encoder");
    EXPECT_EQ(text(i.info->getDescription()), "Encodes geometry into Vorn Vistel Objects.");
    EXPECT_EQ(text(i.info->getExtensions()), ".tfso;");
    expectRows(
        *i.info,
        {{L"errorFallback", ERROR_FALLBACK},
         {L"objectInteraction",
          base("Object Interaction", "Specifies how the objects interact.", "2020", GEN, 0) + INTERACTION},
         {L"objectMetadata",
          base("Object Metadata",
               "Specifies which metadata (attributes, reports, both) should be added to each shape object.", "2030",
               GEN, 0) +
              METADATA},
         {L"geometryBase64", base("Geometry As Base64", "Encode geometry data into Base64.", "2040", GEO, 2)},
         {L"vertexPrecision", PRECISIONS[0]},
         {L"normalPrecision", PRECISIONS[1]},
         {L"texcoordPrecision", PRECISIONS[2]},
         {L"includeMaterials",
          base("Include Materials", "Exports material definitions (e.g. color, textures, ...).", "4010", MAT, 3)},
         {L"textureEnable",
          base("Textures", "Specifies whether and how the textures should be encoded.", "4030", TEX, 4) + TEXTURES},
         {L"textureMaxDimension",
          base("Maximum Size", "Maximum size of texture resolution (0 = no limit).", "15110", TEX, 4) +
              " @Range(0=0,1=16384)"},
         {L"textureScalingFactor",
          base("Scaling Factor", "Texture scaling factor.", "15120", TEX, 4) + " @Range(0=0.1,1=1)"},
         {L"textureQuality", base("JPG Quality", "JPG image quality factor.", "16100", TEX, 4) + " @Range(0=0.1,1=1)"},
         {L"textureCompression",
          base("PNG Image Compression", "PNG texture compression.", "17100", TEX, 4) + " @Range(0=1,1=9)"},
         {L"objectPrefix", base("Object Prefix", "A prefix for all objects in this encode session.", "2010", ADV, 5)},
         {L"shapeNameDelimiter",
          base("Shape Name Delimiter", "Delimiting character for resolution of shape name clashes.", "7060", ADV, 5)}});
    expectInitialShapeAttributes(*i.info, OBJECTS);
}

TEST(VistelOptions, SceneEncoderInfoFollowsItsTable) {
    StartedCodecs started;
    Info i(SCENE);
    ASSERT_TRUE(i.info);
    EXPECT_EQ(text(i.info->getName()), "Townforge Vistel");
    EXPECT_EQ(text(i.info->getDescription()), "Exports a scene into the Vorn Vistel format.");
    EXPECT_EQ(text(i.info->getExtensions()), ".tfs;");
    const auto layer = [](const std::string& label, const std::string& description, const std::string& order,
                          const std::string& extra) { return base(label, description, order, LAY, 6) + extra; };
    expectRows(
        *i.info,
        {{L"errorFallback", ERROR_FALLBACK},
         {L"applicationName", base("Application Name", "Name of application.", "0.101", GEN, 0) + " @Hidden"},
         {L"applicationVersion", base("Application Version", "Version of application.", "0.102", GEN, 0) + " @Hidden"},
         {L"applicationString", base("Application", "Name and version of application.", "0.103", GEN, 0) + " @Hidden"},
         {L"applicationVendor", base("Application Vendor", "Vendor of application.", "0.104", GEN, 0) + " @Hidden"},
         {L"author", base("Author", "Author of data.", "0.11", GEN, 0) + " @Hidden"},
         {L"baseName", base("Scene Name", "The Vistel name.", "1010", GEN, 0)},
         {L"wkid", base("WKID", "The WKID of the scene.", "2000", GEN, 0)},
         {L"geometryBase64", base("Geometry As Base64", "Encode geometry data into Base64.", "2040", GEO, 2)},
         {L"vertexPrecision", PRECISIONS[0]},
         {L"normalPrecision", PRECISIONS[1]},
         {L"texcoordPrecision", PRECISIONS[2]},
         {L"includeMaterials",
          base("Include Materials", "Exports material definitions (e.g. color, textures, ...).", "4010", MAT, 3)},
         {L"compression", base("Compression", "Compress exported files.", "7040", ADV, 5)},
         {L"shapeNameDelimiter",
          base("Shape Name Delimiter", "Delimiting character for resolution of shape name clashes.", "7060", ADV, 5)},
         {L"existingFiles", base("Existing Files",
                                 "Specifies how files should be written during the export run. The log file will be "
                                 "written anyways.",
                                 "7100", ADV, 5) +
                                " @Range(OVERWRITE=Overwrite existing files,SKIP=Skip existing files)"},
         {L"writeLog", base("Write Log", "Write log file with statistics about this export session.", "7005", ADV, 5)},
         {L"injectJSON", base("injectJSON",
                              "JSON data to be injected, eg. injectJSON[n] = 'objects', injectJSON[n+1] = 'valid json "
                              "block', etc...",
                              "999", ADV, 5) +
                             " @Hidden"},
         {L"initialCameraName",
          base("Initial Camera", "The name of the initial camera.", "999.5", GEN, 0) + " @Hidden"},
         {L"layerUID", layer("Layer UID", "Unique layer identifier.", "20101", " @PerLayer(layerDefault=) @Hidden")},
         {L"layerName", layer("Layer Name", "Layer name.", "20100", " @PerLayer(layerDefault=)")},
         {L"layerGroup",
          layer("Group Name", "Layer group name (empty = no group).", "20110", " @PerLayer(layerDefault=)")},
         {L"layerState", layer("State", "Defines the initial layer state.", "20120",
                               " @Range(VISIBLE=Visible,HIDDEN=Hidden,BACKDROP=Backdrop) @PerLayer(layerDefault=0)")},
         {L"layerInteraction",
          layer("Interaction", "Defines object interaction.", "20130", INTERACTION + " @PerLayer(layerDefault=0)")},
         {L"layerMetadata",
          layer("Metadata", "Specifies which metadata (attributes, reports) should be added to each shape object.",
                "20140", METADATA + " @PerLayer(layerDefault=3)")},
         {L"layerTextureEncoding", layer("Textures", "Specifies whether and how the textures should be encoded.",
                                         "20150", TEXTURES + " @PerLayer(layerDefault=2)")},
         {L"layerEnabled", layer("Layer Enabled", "Layer enabled.", "2090", " @PerLayer(layerDefault=true)")},
         {L"layerTextureQuality", layer("Texture Quality", "Set texture quality for lossy texture encoders.", "20160",
                                        " @Range(0=0.1,1=1) @PerLayer(layerDefault=1)")},
         {L"layerTextureCompression",
          layer("Texture Compression", "Set texture compression for lossless texture encoders.", "20170",
                " @Range(0=1,1=9) @PerLayer(layerDefault=9)")},
         {L"layerTextureScaling", layer("Texture Scaling", "Scale all textures in layer by a factor.", "20180",
                                        " @Range(0=0.1,1=1) @PerLayer(layerDefault=1)")},
         {L"layerTextureMaxDimension",
          layer("Max Texture Dimension", "Limit maximum texture dimension (i.e. scale proportionally)", "20190",
                " @Range(0=0,1=16384) @PerLayer(layerDefault=2048)")}});
    expectInitialShapeAttributes(*i.info, SCENE);
}

std::wstring validatedString(const wchar_t* id, const Options& set, const wchar_t* key) {
    const MapPtr m = encoderOptions(id, set);
    return m->getString(key) != nullptr ? m->getString(key) : L"<none>";
}

std::vector<std::wstring> validatedStrings(const Options& set, const wchar_t* key) {
    const MapPtr m = encoderOptions(SCENE, set);
    std::size_t n = 0;
    const wchar_t* const* values = m->getStringArray(key, &n);
    return std::vector<std::wstring>(values, values + n);
}

Options strings(const wchar_t* key, const std::vector<std::wstring>& values) {
    return [key, values](mox::AttributeMapBuilder& b) {
        std::vector<const wchar_t*> p;
        for (const auto& v : values)
            p.push_back(v.c_str());
        b.setStringArray(key, p.data(), p.size());
    };
}

TEST(VistelOptions, SceneValidatorCorrectsExistingFilesAndPrecisions) {
    StartedCodecs started;
    // Pairs, not structured bindings: clang 14 cannot capture a binding in a lambda.
    for (const auto& pair : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"skip", L"OVERWRITE"}, {L"APPEND", L"OVERWRITE"}, {L"SKIP", L"SKIP"}, {L"OVERWRITE", L"OVERWRITE"}})
        EXPECT_EQ(validatedString(
                      SCENE, [&](mox::AttributeMapBuilder& b) { b.setString(L"existingFiles", pair.first.c_str()); },
                      L"existingFiles"),
                  pair.second);
    for (const auto& pair : std::vector<std::pair<double, double>>{{0.0, 0.00001}, {5.0, 1.0}, {0.5, 0.5}}) {
        const MapPtr m =
            encoderOptions(SCENE, [&](mox::AttributeMapBuilder& b) { b.setFloat(L"vertexPrecision", pair.first); });
        EXPECT_EQ(m->getFloat(L"vertexPrecision"), pair.second) << pair.first;
    }
    EXPECT_EQ(encoderOptions(SCENE, {})->getFloat(L"texcoordPrecision"), 0.0001);
    // A value of another kind is replaced by the default.
    EXPECT_EQ(encoderOptions(SCENE, [](mox::AttributeMapBuilder& b) { b.setString(L"normalPrecision", L"x"); })
                  ->getFloat(L"normalPrecision"),
              0.001);
}

TEST(VistelOptions, SceneValidatorMakesLayerNamesUnique) {
    StartedCodecs started;
    struct Case {
        const char* what;
        std::vector<std::wstring> names, groups, expectedNames, expectedGroups;
    };
    const std::vector<Case> cases = {
        {"three Roofs in City",
         {L"Roofs", L"Roofs", L"Roofs"},
         {L"City", L"City", L"City"},
         {L"Roofs", L"Roofs1", L"Roofs2"},
         {L"City", L"City", L"City"}},
        {"a dotted name, empty group", {L"a.b"}, {L""}, {L"b"}, {L"a"}},
        {"a dotted name, shorter groups", {L"a.b", L"c"}, {L"g"}, {L"b", L"c"}, {L"g"}},
        {"empty names in g", {L"", L""}, {L"g", L"g"}, {L"", L"1"}, {L"g", L"g"}},
        {"two ungrouped Roofs", {L"Roofs", L"Roofs"}, {L"", L""}, {L"Roofs", L"Roofs1"}, {L"", L""}},
    };
    for (const Case& c : cases) {
        const Options set = [&](mox::AttributeMapBuilder& b) {
            strings(L"layerName", c.names)(b);
            strings(L"layerGroup", c.groups)(b);
        };
        EXPECT_EQ(validatedStrings(set, L"layerName"), c.expectedNames) << c.what;
        EXPECT_EQ(validatedStrings(set, L"layerGroup"), c.expectedGroups) << c.what;
    }
}

TEST(VistelOptions, ObjectValidatorSanitizesThePrefix) {
    StartedCodecs started;
    for (const auto& pair : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"my/obj prefix", L"my_obj prefix"}, {L"gr\u00fcn-\u5927_9", L"gr_n-__9"}, {L"ok_-1", L"ok_-1"}})
        EXPECT_EQ(validatedString(
                      OBJECTS, [&](mox::AttributeMapBuilder& b) { b.setString(L"objectPrefix", pair.first.c_str()); },
                      L"objectPrefix"),
                  pair.second);
}

TEST(VistelOptions, LayerEnabledIsPaddedWithTrue) {
    StartedCodecs started;
    std::vector<bool> flags;
    VistelEncoderOptions::readLayerEnabled(nullptr, flags, 3);
    EXPECT_EQ(flags, (std::vector<bool>{true, true, true}));
    BuilderPtr b(mox::AttributeMapBuilder::create());
    const bool one[] = {false};
    b->setBoolArray(L"layerEnabled", one, 1);
    const MapPtr m(b->createAttributeMap());
    VistelEncoderOptions::readLayerEnabled(m.get(), flags, 3);
    EXPECT_EQ(flags, (std::vector<bool>{false, true, true}));
    VistelEncoderOptions::readLayerEnabled(m.get(), flags, 0);
    EXPECT_EQ(flags, (std::vector<bool>{false}));
}

} // namespace
