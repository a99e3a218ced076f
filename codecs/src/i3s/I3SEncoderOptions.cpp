/*
 * Declares the encoder's options and brings requested values into a form the encoder can use. One
 * table, built on first use, supplies the defaults, the annotations and the choice handling. The
 * validator takes the requested map, writes corrected values to the builder and then gives the
 * per-layer arrays a common length through small array adapters. The readers treat a missing or
 * wrongly typed array as empty, so they also serve callers with unvalidated options.
 */
#include "i3s/I3SEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "common/OptionTable.h"

#include <cerrno>
#include <cwchar>

namespace o = common::options;

namespace i3soptions {

// The enum is a function-local static: it is built at the first call, once even with concurrent
// callers, and the returned reference stays valid afterwards.
const moxx::StringEnum& featureGranularityEnumerants() {
    static const moxx::StringEnum::PodItem rows[] = {
        {FEATURE_PER_SHAPE, L"FEATURE_PER_SHAPE", L"One Feature Per Shape"},
        {FEATURE_PER_LEAF_SHAPE, L"FEATURE_PER_LEAF_SHAPE", L"One Feature Per Leaf Shape"}};
    static const moxx::StringEnum e(rows);
    return e;
}

const moxx::StringEnum& sceneTypeEnumerants() {
    static const moxx::StringEnum::PodItem rows[] = {{SCENE_LOCAL, L"Local", L"Create a local scene"},
                                                     {SCENE_GLOBAL, L"Global", L"Create a global scene"}};
    static const moxx::StringEnum e(rows);
    return e;
}

namespace {

// The encoder's readOptions repeats these defaults as its own fallbacks, for example 2 for
// MAX_DEPTH and true for IGNORE_LAYERS. A default changed here must be changed there too, or
// validated and unvalidated options behave differently.
common::options::KeyedOptionTable buildTable() {
    using namespace common::options;
    KeyedOptionTable t;
    t.sharedText(MOX_CODECS_TERM(applicationString)).at(0.103, GROUP_GENERAL).hidden();
    t.sharedText(MOX_CODECS_TERM(applicationVendor)).at(0.104, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(author), authorDefault()).at(0.11, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(outputPath), outputPathDefault()).at(0.201, GROUP_GENERAL);
    t.text(MOX_CODECS_TERM(baseName), baseNameDefault())
        .label(L"Scene Name")
        .description(L"The Vistel name.")
        .at(1010, GROUP_GENERAL);
    t.flag(MOX_CODECS_TERM(writeLog), false).at(7005, GROUP_ADVANCED);
    t.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault()).at(7060, GROUP_ADVANCED);
    t.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE).at(7100, GROUP_ADVANCED);
    t.flag(Term{IGNORE_LAYERS, L"Combine Layers", L"Ignores the different layers and merges them into one layer."},
           true)
        .at(1029, GROUP_GENERAL);
    t.flag(Term{BACKFACE_CULLING, L"Backface Culling", L"Activate Backface Culling."}, false).at(1031, GROUP_GENERAL);
    t.choice(Term{FEATURE_GRANULARITY, L"Feature Granularity", L"Set Feature Granularity."},
             featureGranularityEnumerants(), FEATURE_PER_SHAPE)
        .at(1033, GROUP_GENERAL);
    t.flag(MOX_CODECS_TERM(emitReports), true)
        .label(L"Emit Reports")
        .description(L"Export Lumo reports generated on models.")
        .at(1030, GROUP_GENERAL);
    t.flag(MOX_CODECS_TERM(compression), true)
        .description(L"DEBUG OPTION: Compress exported files.")
        .at(7040, GROUP_ADVANCED)
        .hidden();
    t.flag(Term{WRITE_PACKAGE, L"Write Package", L"DEBUG OPTION: Bundle the exported files into a scene package."},
           true)
        .at(7050, GROUP_ADVANCED)
        .hidden();
    t.choice(Term{SCENE_TYPE, L"Scene Environment", L"Specifies whether a local or a global scene should be created."},
             sceneTypeEnumerants(), SCENE_GLOBAL)
        .at(7000, GROUP_ADVANCED);
    t.text(Term{SCENE_WKID, L"Scene CS WKID", L"Specifies the coordinate system WKID of the scene."}, DEFAULT_WKID)
        .at(7200, GROUP_ADVANCED)
        .hidden();
    t.text(Term{SCENE_AUTH, L"Scene CS Authority", L"Specifies the coordinate system authority of the scene."},
           DEFAULT_AUTHORITY)
        .at(7210, GROUP_ADVANCED)
        .hidden();
    t.integer(Term{MAX_DEPTH, L"Maximum Tree Depth",
                   L"Specifies how deep the tree should be at most. This limits the package size."},
              2)
        .at(7220, GROUP_ADVANCED);
    // The per-layer options start as empty arrays. Their per-layer values match the fill values
    // that validate gives its adapters, so an added layer looks the same from either side.
    t.emptyTexts(Term{LAYER_UID, L"Layer UID", L"Unique layer identifier."})
        .at(20101, GROUP_LAYER)
        .perLayerText(L"")
        .hidden();
    t.emptyTexts(Term{LAYER_NAME, L"Layer Name", L"Layer name."})
        .at(20100, GROUP_LAYER)
        .perLayerText(DEFAULT_LAYER_NAME);
    t.emptyTexts(
         Term{LAYER_FEATURE_GRANULARITY, L"Feature Granularity (for Models)", L"Defines the granularity of a feature."})
        .at(20140, GROUP_LAYER)
        .enumerants(featureGranularityEnumerants())
        .perLayerNumber(FEATURE_PER_SHAPE);
    t.emptyFlags(Term{LAYER_BACKFACE_CULLING, L"Backface culling", L"Activate backface culling."})
        .at(20200, GROUP_LAYER)
        .perLayerFlag(false);
    return t;
}

// The returned entries belong to the static table, which is why the table must not become a local
// object.
const common::options::OptionEntries& table() {
    static const common::options::KeyedOptionTable declared = buildTable();
    return declared.options();
}

} // namespace

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    table().setDefaults(b);
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    table().annotate(a);
}

// Gives the number in plain decimal form, or the default for text that is not a whole number from
// 1 to 2147483647. "+04326" becomes "4326", while "0", "12abc" and "4326" followed by a blank give
// the default.
std::wstring validatedWkid(const std::wstring& requested) {
    const wchar_t* begin = requested.c_str();
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long long value = std::wcstoll(begin, &end, 10);
    // wcstoll also takes "0x" prefixes and other blanks than spaces only in bases it is not given;
    // base 10 leaves exactly blanks, a sign and digits.
    if (end == begin || errno == ERANGE || *end != L'\0' || value < 1 || value > 2147483647)
        return DEFAULT_WKID;
    return std::to_wstring(value);
}

// A null map, a missing key and a value of another type all give an empty result, which callers
// then pad to the length they need.
std::vector<bool> readBoolArray(const mox::AttributeMap* options, const std::wstring& key) {
    std::vector<bool> out;
    if (options == nullptr || options->getType(key.c_str()) != mox::Attributable::PT_BOOL_ARRAY)
        return out;
    std::size_t count = 0;
    const bool* values = options->getBoolArray(key.c_str(), &count);
    for (std::size_t i = 0; values != nullptr && i < count; ++i)
        out.push_back(values[i]);
    return out;
}

} // namespace i3soptions

namespace {

// Keeps the length and order of the input, so positions still match the other per-layer arrays. An
// unknown name in second place becomes the name of FEATURE_PER_SHAPE in second place.
std::vector<std::wstring> granularityNames(const std::vector<std::wstring>& requested) {
    const moxx::StringEnum& e = i3soptions::featureGranularityEnumerants();
    std::vector<std::wstring> out;
    for (const std::wstring& name : requested) {
        const std::int32_t id = e.getIdByValue(name);
        out.push_back(e.getValueById(id < 0 ? i3soptions::FEATURE_PER_SHAPE : id));
    }
    return out;
}

// The granularity array as the validator rewrote it, so that a cut or padded array keeps only
// known names.
class GranularityArrayOptionAdapter final : public StringArrayOptionAdapter {
public:
    using StringArrayOptionAdapter::StringArrayOptionAdapter;

protected:
    // The adapter reads the requested map, not what validate has already put into the builder, so
    // the names have to be normalised again here.
    std::vector<std::wstring> read() const override { return granularityNames(StringArrayOptionAdapter::read()); }
};

} // namespace

std::vector<std::wstring> StringArrayOptionAdapter::read() const {
    return i3soptions::readStringArray(requested, key);
}

// The pointers borrow from the strings in values and are good only while this call runs.
void StringArrayOptionAdapter::write(const std::vector<std::wstring>& values) {
    std::vector<const wchar_t*> pointers;
    for (const std::wstring& v : values)
        pointers.push_back(v.c_str());
    builder.setStringArray(key.c_str(), pointers.data(), pointers.size());
}

std::vector<bool> BoolArrayOptionAdapter::read() const {
    return i3soptions::readBoolArray(requested, key);
}

// A vector of bool packs its elements and has no bool array to point to, hence the plain copy. The
// extra element keeps the allocation from being empty; the count passed on leaves it out.
void BoolArrayOptionAdapter::write(const std::vector<bool>& values) {
    const std::unique_ptr<bool[]> plain(new bool[values.size() + 1]);
    for (std::size_t i = 0; i < values.size(); ++i)
        plain[i] = values[i];
    builder.setBoolArray(key.c_str(), plain.get(), values.size());
}

// Works from the requested map throughout and writes results to the builder, so a later step does
// not see an earlier step's corrections. The array lengths come last, because they replace the
// granularity array written before.
void I3SOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                   moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                   std::shared_ptr<moxx::OptionStates>& states) {
    using namespace i3soptions;
    const mox::AttributeMap* m = options.get();
    table().writeChoice(m, *builder, SCENE_TYPE);
    table().writeChoice(m, *builder, o::existingFilesKey());
    const std::wstring wkid = table().readText(m, SCENE_WKID);
    const std::wstring validWkid = validatedWkid(wkid);
    if (validWkid != wkid)
        builder->setString(SCENE_WKID.c_str(), validWkid.c_str());
    // Tests the length alone: any text of four characters is kept, and any other length is
    // replaced by the default authority.
    if (table().readText(m, SCENE_AUTH).size() != 4)
        builder->setString(SCENE_AUTH.c_str(), DEFAULT_AUTHORITY.c_str());
    {
        const std::vector<std::wstring> names = granularityNames(readStringArray(m, LAYER_FEATURE_GRANULARITY));
        std::vector<const wchar_t*> pointers;
        for (const std::wstring& n : names)
            pointers.push_back(n.c_str());
        builder->setStringArray(LAYER_FEATURE_GRANULARITY.c_str(), pointers.data(), pointers.size());
    }
    // Layers count as used only when the option is present as a bool and false. A missing option
    // means combined layers, in line with its default.
    const bool useLayers = m != nullptr && m->getType(IGNORE_LAYERS.c_str()) == mox::Attributable::PT_BOOL &&
                           !m->getBool(IGNORE_LAYERS.c_str());
    // The encoder-wide culling and granularity have no effect once layers are used, since
    // selectLayer then takes the per-layer values; their states show this.
    if (states) {
        const std::int32_t state = useLayers ? moxx::OptionStates::DISABLED : moxx::OptionStates::ENABLED;
        states->setState(BACKFACE_CULLING, state);
        states->setState(FEATURE_GRANULARITY, state);
    }
    StringArrayOptionAdapter uids(m, *builder, LAYER_UID, L"");
    StringArrayOptionAdapter names(m, *builder, LAYER_NAME, DEFAULT_LAYER_NAME);
    BoolArrayOptionAdapter cullings(m, *builder, LAYER_BACKFACE_CULLING, false);
    GranularityArrayOptionAdapter granularities(m, *builder, LAYER_FEATURE_GRANULARITY,
                                                featureGranularityEnumerants().getValueById(FEATURE_PER_SHAPE));
    ArrayOptionAdapter* adapters[] = {&uids, &names, &cullings, &granularities};
    std::size_t n = 0;
    // Starting at 1 guarantees at least one layer, without which selectLayer would throw. Two
    // UIDs, three names and two empty arrays give 3, so the longest array decides and nothing
    // given is cut.
    if (useLayers) {
        n = 1;
        for (const ArrayOptionAdapter* a : adapters)
            n = std::max(n, a->length());
    }
    // Runs in both modes: with combined layers n is still 0, and the per-layer arrays are resized
    // to nothing.
    for (ArrayOptionAdapter* a : adapters)
        a->resize(n);
}
