/*
 * Collects the small steps that encoders share: version text, local offsets, legal and unique file
 * names, annotation lookup, handing reports to the host, and reading a material's texture
 * transforms. The name helpers work through the caller's NamePreparator, so uniqueness lives in
 * the namespace that is passed in, not here. A texture slot is a pair of key index and position;
 * textureUsageForSlot and slotTransform each switch over key indices 0 to 8, so a new slot needs a
 * case in both. The five getTextureSlot functions share slotValue, which picks one component of
 * the transform.
 */
#include "common/EncoderHelpers.h"

#include "common/EncoderOptions.h"
#include "mox/RuleFileInfo.h"
#include "mox/Version.h"
#include "moxx/BoundingBox.h"
#include "moxx/EncodePreparator.h"
#include "moxx/GenerateContext.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/Material.h"
#include "moxx/Reports.h"
#include "util/common/StringUtils.h"

namespace common {

std::wstring createVersionText(const std::wstring& prefix) {
    const mox::Version* version = mox::getVersion();
    return prefix + L" (based on " + version->fullNameWide + L", build date: " + version->buildDateWide + L")";
}

void computeOffset(const moxx::GenerateContext* context, std::size_t initialShapeIndex, std::int32_t mode,
                   moxx::EncodePreparator* preparator, std::array<double, 3>& out) {
    // Zeroed before anything else, so that each early return below leaves a defined offset.
    out = {0.0, 0.0, 0.0};
    moxx::BoundingBox box;
    if ((mode == 1 || mode == 2) && preparator != nullptr) {
        // The box covers what the preparator holds at this moment, so a call made before all
        // geometry is added can give a different offset.
        preparator->computeBoundingBox(box);
    } else if ((mode == 3 || mode == 4) && context != nullptr) {
        // The local shared pointer keeps the geometry alive while its box is read. A shape without
        // geometry keeps the zero offset.
        const std::shared_ptr<moxx::Geometry> geometry = context->getInitialShape(initialShapeIndex)->getGeometry();
        if (!geometry)
            return;
        box = moxx::BoundingBox(geometry->getBoundingBox());
    } else {
        return;
    }
    // An empty box has no centre to move to.
    if (!box.isModified())
        return;
    // For a box from (0, 0, 0) to (4, 6, 2), modes 1 and 3 give (2, 3, 1), and modes 2 and 4 give
    // (2, 0, 1).
    const std::vector<double> centre = (mode == 1 || mode == 3) ? box.getCenter() : box.getCenterBottom();
    // Should the centre have fewer than three values, the remaining components stay 0.
    for (std::size_t i = 0; i < 3 && i < centre.size(); ++i)
        out[i] = centre[i];
}

void makeUniqueName(std::wstring& out, const std::wstring& base, const std::wstring* suffix, std::int32_t mode,
                    std::uint32_t number, const std::wstring* text, moxx::NamePreparator& preparator,
                    const moxx::NamePreparator::NamespaceInfoPtr& ns) {
    // Base "house", number 3 and suffix "_a" give "house_3_a" in mode 0 before legalising. Mode 1
    // with a null text gives "house__a", since the underscore is added regardless; any other mode
    // gives "house_a".
    std::wstring name = base;
    if (mode == 0)
        name += L"_" + std::to_wstring(number);
    else if (mode == 1)
        name += L"_" + (text != nullptr ? *text : std::wstring());
    if (suffix != nullptr)
        name += *suffix;
    // The suffix is already part of the name here, so uniqueness holds for the whole text. Since
    // out is written only now, it may be the same string as base.
    out = preparator.legalizedAndUniquified(name, moxx::NamePreparator::ENTITY_FILE, ns);
}

const mox::Annotation* findAnnotation(const mox::EncoderInfo& info, const std::wstring& key, const std::wstring& name) {
    mox::Status status = mox::STATUS_OK;
    const std::size_t count = info.getAnnotationCount(key.c_str(), &status);
    // A failed count gives the same null as a key without a match, so callers cannot tell the two
    // apart.
    if (status != mox::STATUS_OK)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const mox::Annotation* annotation = info.getAnnotation(key.c_str(), i, &status);
        // An entry that cannot be read is passed over and the search goes on.
        if (annotation != nullptr && status == mox::STATUS_OK && name == annotation->getName())
            return annotation;
    }
    return nullptr;
}

void forwardReports(mox::Callbacks& callbacks, const moxx::Reports& reports, std::size_t initialShapeIndex,
                    std::int32_t shapeID) {
    for (const auto& [key, value] : reports.bools)
        callbacks.lumoReportBool(initialShapeIndex, shapeID, key->c_str(), value);
    for (const auto& [key, value] : reports.floats)
        callbacks.lumoReportFloat(initialShapeIndex, shapeID, key->c_str(), value);
    // A null string value goes out as empty text, so the host still learns of the key.
    for (const auto& [key, value] : reports.strings)
        callbacks.lumoReportString(initialShapeIndex, shapeID, key->c_str(), value ? value->c_str() : L"");
}

void getStatusText(std::wstring& out, mox::Status status) {
    out = util::StringUtils::toOSWide(mox::getStatusDescription(status));
}

bool legalizeKeepingSuffix(std::wstring& name, const std::wstring& suffix, moxx::NamePreparator& preparator) {
    if (suffix.empty()) {
        preparator.legalize(name, moxx::NamePreparator::ENTITY_FILE);
        return true;
    }
    // Works on a copy, so name is unchanged when the result is false.
    std::wstring whole = name + suffix;
    preparator.legalize(whole, moxx::NamePreparator::ENTITY_FILE);
    // "tower" with suffix "_LOD1" makes 10 characters; if legalising changes nothing, the
    // comparison starts at 5 and name becomes "tower" again. The result must be strictly longer
    // than the suffix, or the base name would end up empty.
    if (whole.size() > suffix.size() && whole.compare(whole.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name = whole.substr(0, whole.size() - suffix.size());
        return true;
    }
    return false;
}

void legalizeBaseNameOption(const mox::AttributeMap* options, mox::AttributeMapBuilder& builder,
                            const std::wstring& suffix, moxx::NamePreparator& preparator) {
    std::wstring baseName;
    getBaseName(options, baseName);
    // If the suffix is lost, the builder is not touched and keeps whatever it has under this key.
    if (legalizeKeepingSuffix(baseName, suffix, preparator))
        builder.setString(options::baseNameKey().c_str(), baseName.c_str());
}

std::int32_t textureUsageForSlot(std::int32_t keyIndex, std::uint64_t position) {
    switch (keyIndex) {
    case 0: return 1;
    // Key 1 is the one key where the position counts. Its position 0 answers 0, the same code as
    // an unknown key, so 0 does not prove that the slot has no map.
    case 1: return position == 1 ? 2 : 0;
    case 2: return 5;
    case 3: return 4;
    case 4: return 3;
    case 5: return 6;
    case 6: return 7;
    case 7: return 8;
    case 8: return 9;
    default: return 0;
    }
}

namespace {

// The five transform values (su, sv, tu, tv, rw) of the map that a slot names; false for a slot
// without a map.
bool slotTransform(const moxx::Material& m, std::int32_t keyIndex, std::uint64_t position, double (&t)[5]) {
// Expands to five assignments and a return, so the cases below need no break. The statements are
// not wrapped in a block, hence the braces around the uses under an if.
#define MOX_CODECS_MAP(map)                                                                                            \
    t[0] = m.map##_su();                                                                                               \
    t[1] = m.map##_sv();                                                                                               \
    t[2] = m.map##_tu();                                                                                               \
    t[3] = m.map##_tv();                                                                                               \
    t[4] = m.map##_rw();                                                                                               \
    return true;
    switch (keyIndex) {
    case 0: MOX_CODECS_MAP(bumpmap)
    case 1:
        if (position == 0) {
            MOX_CODECS_MAP(colormap)
        }
        if (position == 1) {
            MOX_CODECS_MAP(dirtmap)
        }
        // Key 1 has maps at positions 0 and 1 only; t stays unwritten for the others.
        return false;
    case 2: MOX_CODECS_MAP(normalmap)
    case 3: MOX_CODECS_MAP(opacitymap)
    case 4: MOX_CODECS_MAP(specularmap)
    case 5: MOX_CODECS_MAP(emissivemap)
    case 6: MOX_CODECS_MAP(occlusionmap)
    case 7: MOX_CODECS_MAP(roughnessmap)
    case 8: MOX_CODECS_MAP(metallicmap)
    default: return false;
    }
#undef MOX_CODECS_MAP
}

double slotValue(const moxx::Material& m, std::int32_t keyIndex, std::uint64_t position, int component,
                 double fallback) {
    // Left uninitialised on purpose: it is read only when slotTransform returned true and so
    // filled it. The component must be 0 to 4, in the order su, sv, tu, tv, rw.
    double t[5];
    return slotTransform(m, keyIndex, position, t) ? t[component] : fallback;
}

} // namespace

// Without a map, su and sv answer 1.0 and tu, tv and rw answer 0.0.
double getTextureSlotSu(const moxx::Material& m, std::int32_t keyIndex, std::uint64_t position) {
    return slotValue(m, keyIndex, position, 0, 1.0);
}
double getTextureSlotSv(const moxx::Material& m, std::int32_t keyIndex, std::uint64_t position) {
    return slotValue(m, keyIndex, position, 1, 1.0);
}
double getTextureSlotTu(const moxx::Material& m, std::int32_t keyIndex, std::uint64_t position) {
    return slotValue(m, keyIndex, position, 2, 0.0);
}
double getTextureSlotTv(const moxx::Material& m, std::int32_t keyIndex, std::uint64_t position) {
    return slotValue(m, keyIndex, position, 3, 0.0);
}
double getTextureSlotRw(const moxx::Material& m, std::int32_t keyIndex, std::uint64_t position) {
    return slotValue(m, keyIndex, position, 4, 0.0);
}

namespace {

const std::shared_ptr<moxx::Reports>& noReports() {
    // The getters return a reference, so the empty pointer needs static lifetime; a local one
    // would dangle.
    static const std::shared_ptr<moxx::Reports> none;
    return none;
}

} // namespace

const std::shared_ptr<moxx::Reports>& NotReportingStrategy::getReports() const {
    return noReports();
}

const std::shared_ptr<moxx::Reports>& NotReportingStrategy::getShapeReports(std::uint32_t) const {
    return noReports();
}

} // namespace common
