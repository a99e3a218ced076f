#include "i3s/I3SEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "moxx/EncodeOptionsAnnotator.h"

#include <cerrno>
#include <cwchar>

namespace o = common::options;

namespace i3soptions {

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

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    b.setString(o::authorKey().c_str(), o::authorDefault().c_str());
    b.setString(o::outputPathKey().c_str(), o::outputPathDefault().c_str());
    b.setString(o::baseNameKey().c_str(), o::baseNameDefault().c_str());
    b.setBool(o::writeLogKey().c_str(), false);
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
    b.setString(o::existingFilesKey().c_str(), o::existingFilesEnumerants().getCValueById(o::OVERWRITE));
    b.setBool(IGNORE_LAYERS.c_str(), true);
    b.setBool(BACKFACE_CULLING.c_str(), false);
    b.setString(FEATURE_GRANULARITY.c_str(), featureGranularityEnumerants().getCValueById(FEATURE_PER_SHAPE));
    b.setBool(o::emitReportsKey().c_str(), true);
    b.setBool(o::compressionKey().c_str(), true);
    b.setBool(WRITE_PACKAGE.c_str(), true);
    b.setString(SCENE_TYPE.c_str(), sceneTypeEnumerants().getCValueById(SCENE_GLOBAL));
    b.setString(SCENE_WKID.c_str(), DEFAULT_WKID.c_str());
    b.setString(SCENE_AUTH.c_str(), DEFAULT_AUTHORITY.c_str());
    b.setInt(MAX_DEPTH.c_str(), 2);
    b.setStringArray(LAYER_UID.c_str(), nullptr, 0);
    b.setStringArray(LAYER_NAME.c_str(), nullptr, 0);
    b.setStringArray(LAYER_FEATURE_GRANULARITY.c_str(), nullptr, 0);
    b.setBoolArray(LAYER_BACKFACE_CULLING.c_str(), nullptr, 0);
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    struct Row {
        const std::wstring& key;
        const wchar_t* label;
        const wchar_t* description;
        double order;
        o::Group group;
        bool hidden;
    };
    const Row rows[] = {
        {o::applicationStringKey(), L"Application", L"Name and version of application.", 0.103, o::GROUP_GENERAL, true},
        {o::applicationVendorKey(), L"Application Vendor", L"Vendor of application.", 0.104, o::GROUP_GENERAL, true},
        {o::authorKey(), L"Author", L"Author of data.", 0.11, o::GROUP_GENERAL, true},
        {o::outputPathKey(), L"Output Path", L"Path to the output location.", 0.201, o::GROUP_GENERAL, false},
        {o::baseNameKey(), L"Scene Name", L"The Vistel name.", 1010, o::GROUP_GENERAL, false},
        {o::writeLogKey(), L"Write Log", L"Write log file with statistics about this export session.", 7005,
         o::GROUP_ADVANCED, false},
        {o::shapeNameDelimiterKey(), L"Shape Name Delimiter",
         L"Delimiting character for resolution of shape name clashes.", 7060, o::GROUP_ADVANCED, false},
        {o::existingFilesKey(), L"Existing Files",
         L"Specifies how files should be written during the export run. The log file will be written anyways.", 7100,
         o::GROUP_ADVANCED, false},
        {IGNORE_LAYERS, L"Combine Layers", L"Ignores the different layers and merges them into one layer.", 1029,
         o::GROUP_GENERAL, false},
        {BACKFACE_CULLING, L"Backface Culling", L"Activate Backface Culling.", 1031, o::GROUP_GENERAL, false},
        {FEATURE_GRANULARITY, L"Feature Granularity", L"Set Feature Granularity.", 1033, o::GROUP_GENERAL, false},
        {o::emitReportsKey(), L"Emit Reports", L"Export Lumo reports generated on models.", 1030, o::GROUP_GENERAL,
         false},
        {o::compressionKey(), L"Compression", L"DEBUG OPTION: Compress exported files.", 7040, o::GROUP_ADVANCED, true},
        {WRITE_PACKAGE, L"Write Package", L"DEBUG OPTION: Bundle the exported files into a scene package.", 7050,
         o::GROUP_ADVANCED, true},
        {SCENE_TYPE, L"Scene Environment", L"Specifies whether a local or a global scene should be created.", 7000,
         o::GROUP_ADVANCED, false},
        {SCENE_WKID, L"Scene CS WKID", L"Specifies the coordinate system WKID of the scene.", 7200, o::GROUP_ADVANCED,
         true},
        {SCENE_AUTH, L"Scene CS Authority", L"Specifies the coordinate system authority of the scene.", 7210,
         o::GROUP_ADVANCED, true},
        {MAX_DEPTH, L"Maximum Tree Depth",
         L"Specifies how deep the tree should be at most. This limits the package size.", 7220, o::GROUP_ADVANCED,
         false},
        {LAYER_UID, L"Layer UID", L"Unique layer identifier.", 20101, o::GROUP_LAYER, true},
        {LAYER_NAME, L"Layer Name", L"Layer name.", 20100, o::GROUP_LAYER, false},
        {LAYER_FEATURE_GRANULARITY, L"Feature Granularity (for Models)", L"Defines the granularity of a feature.",
         20140, o::GROUP_LAYER, false},
        {LAYER_BACKFACE_CULLING, L"Backface culling", L"Activate backface culling.", 20200, o::GROUP_LAYER, false},
    };
    for (const Row& row : rows) {
        a.setLabel(row.key, row.label);
        a.setDescription(row.key, row.description);
        a.setOrder(row.key, row.order);
        a.setGroup(row.key, o::groups().getValueById(row.group), row.group);
        if (&row.key == &o::existingFilesKey())
            a.setEnumerants(row.key, o::existingFilesEnumerants());
        else if (&row.key == &FEATURE_GRANULARITY || &row.key == &LAYER_FEATURE_GRANULARITY)
            a.setEnumerants(row.key, featureGranularityEnumerants());
        else if (&row.key == &SCENE_TYPE)
            a.setEnumerants(row.key, sceneTypeEnumerants());
        if (&row.key == &LAYER_UID)
            a.flagAsPerLayer(row.key, std::wstring());
        else if (&row.key == &LAYER_NAME)
            a.flagAsPerLayer(row.key, DEFAULT_LAYER_NAME);
        else if (&row.key == &LAYER_FEATURE_GRANULARITY)
            a.flagAsPerLayer(row.key, std::int32_t{FEATURE_PER_SHAPE});
        else if (&row.key == &LAYER_BACKFACE_CULLING)
            a.flagAsPerLayer(row.key, false);
        if (row.hidden)
            a.flagAsHidden(row.key);
    }
}

std::wstring validatedWkid(const std::wstring& requested) {
    const wchar_t* begin = requested.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long value = std::wcstoll(begin, &end, 10);
    // wcstoll also takes "0x" prefixes and other blanks than spaces only in bases it is not given;
    // base 10 leaves exactly blanks, a sign and digits.
    if (end == begin || errno == ERANGE || *end != L'\0' || value < 1 || value > 2147483647)
        return DEFAULT_WKID;
    return std::to_wstring(value);
}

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
    std::vector<std::wstring> read() const override { return granularityNames(StringArrayOptionAdapter::read()); }
};

} // namespace

std::vector<std::wstring> StringArrayOptionAdapter::read() const {
    return i3soptions::readStringArray(requested, key);
}

void StringArrayOptionAdapter::write(const std::vector<std::wstring>& values) {
    std::vector<const wchar_t*> pointers;
    for (const std::wstring& v : values)
        pointers.push_back(v.c_str());
    builder.setStringArray(key.c_str(), pointers.data(), pointers.size());
}

std::vector<bool> BoolArrayOptionAdapter::read() const {
    return i3soptions::readBoolArray(requested, key);
}

void BoolArrayOptionAdapter::write(const std::vector<bool>& values) {
    const std::unique_ptr<bool[]> plain(new bool[values.size() + 1]);
    for (std::size_t i = 0; i < values.size(); ++i)
        plain[i] = values[i];
    builder.setBoolArray(key.c_str(), plain.get(), values.size());
}

void I3SOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                   moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                   std::shared_ptr<moxx::OptionStates>& states) {
    using namespace i3soptions;
    const mox::AttributeMap* m = options.get();
    builder->setString(SCENE_TYPE.c_str(), sceneTypeEnumerants().getCValueById(common::readEnumOption(
                                               m, SCENE_TYPE, sceneTypeEnumerants(), SCENE_GLOBAL)));
    builder->setString(o::existingFilesKey().c_str(),
                       o::existingFilesEnumerants().getCValueById(common::readEnumOption(
                           m, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE)));
    const std::wstring wkid = common::readString(m, SCENE_WKID, DEFAULT_WKID);
    const std::wstring validWkid = validatedWkid(wkid);
    if (validWkid != wkid)
        builder->setString(SCENE_WKID.c_str(), validWkid.c_str());
    if (common::readString(m, SCENE_AUTH, DEFAULT_AUTHORITY).size() != 4)
        builder->setString(SCENE_AUTH.c_str(), DEFAULT_AUTHORITY.c_str());
    {
        const std::vector<std::wstring> names = granularityNames(readStringArray(m, LAYER_FEATURE_GRANULARITY));
        std::vector<const wchar_t*> pointers;
        for (const std::wstring& n : names)
            pointers.push_back(n.c_str());
        builder->setStringArray(LAYER_FEATURE_GRANULARITY.c_str(), pointers.data(), pointers.size());
    }
    const bool useLayers = m != nullptr && m->getType(IGNORE_LAYERS.c_str()) == mox::Attributable::PT_BOOL &&
                           !m->getBool(IGNORE_LAYERS.c_str());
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
    if (useLayers) {
        n = 1;
        for (const ArrayOptionAdapter* a : adapters)
            n = std::max(n, a->length());
    }
    for (ArrayOptionAdapter* a : adapters)
        a->resize(n);
}
