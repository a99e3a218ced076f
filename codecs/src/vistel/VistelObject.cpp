/*
 * Turns one initial shape's prepared instances into a JSON entry with placement, attributes and
 * report statistics. The caller fills the public vectors of a VistelObject, which run in parallel:
 * index i means the same instance in geometries, materials, transformations and meshNames. The
 * extent is computed on first demand and then kept; writeEntry only reads it, so askPlacement has
 * to run before. Report values are collected raw, shape by shape, and become totals when the entry
 * is written.
 */
#include "vistel/VistelObject.h"

#include "common/EncoderOptions.h"
#include "common/JsonPrecisionRecords.h"
#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/GenerateContext.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/Shape.h"
#include "vistel/VistelAttributes.h"
#include "vistel/VistelOptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

const std::wstring& metaDataPrefix() {
    static const std::wstring prefix = L"/enc/metaData/";
    return prefix;
}

// Running totals for one report key. n counts each value added and count only the finite ones, so
// NaN and infinity never reach sum, min or max. With no finite value min and max keep their
// extreme start values; test count before using them.
struct ReportStats {
    std::uint64_t n = 0;
    std::uint64_t count = 0;
    double sum = 0.0;
    double min = DBL_MAX;
    double max = std::numeric_limits<double>::lowest();

    void add(double x) {
        ++n;
        if (!std::isfinite(x))
            return;
        ++count;
        sum += x;
        min = std::min(min, x);
        max = std::max(max, x);
    }
};

using StatsMap = std::map<std::string, ReportStats>;

// A key with a dot also feeds the group named by the text before its first dot: area.roof adds to
// area.roof and area, while a.b.c adds to a.b.c and a but not to a.b.
void addValue(StatsMap& stats, const std::string& key, double value) {
    stats[key].add(value);
    const std::size_t dot = key.find('.');
    if (dot != std::string::npos)
        stats[key.substr(0, dot)].add(value);
}

// Rounds to two decimals: percent(1, 3) takes 3333.33 to 3333 and returns 33.33. A zero total
// gives 100 instead of a division by zero.
double percent(double a, double b) {
    return b == 0.0 ? 100.0 : std::rint(a / b * 10000.0) / 100.0;
}

} // namespace

UniqueNameRegistry::UniqueNameRegistry() {
    names.max_load_factor(1.0f);
    names.reserve(8);
}

// The map holds each name given out with the next counter to try when it serves as a base. With
// the delimiter _ the requests brick, brick_3 and brick return brick, brick_1 and brick_2, because
// brick_3 is first cut back to brick.
std::wstring UniqueNameRegistry::makeUnique(const std::wstring& name, const std::wstring& delimiter) {
    std::wstring base = name.empty() ? std::wstring(L"unnamed") : name;
    if (!name.empty() && delimiter.size() < base.size()) {
        std::size_t digits = 0;
        while (digits < base.size() && base[base.size() - 1 - digits] >= L'0' && base[base.size() - 1 - digits] <= L'9')
            ++digits;
        // This wraps around when digits and delimiter together are longer than the name, as for 12
        // with the delimiter _. The size test below stands before compare so that such a value is
        // never used; it also keeps _12 whole.
        const std::size_t cut = base.size() - digits - delimiter.size();
        if (digits > 0 && digits + delimiter.size() < base.size() &&
            base.compare(cut, delimiter.size(), delimiter) == 0)
            base.erase(cut);
    }
    std::wstring result = base;
    const auto found = names.find(base);
    if (found != names.end()) {
        std::uint64_t c = found->second;
        // A counter name may already be taken by another base. After a_1_2 has been given out as
        // a_1, a second request for a finds a_1 in use and gets a_2, and the stored counter
        // becomes 3.
        while (names.count(result = base + delimiter + std::to_wstring(c)) != 0)
            ++c;
        // Store the counter before the insertion below, which may rehash the map and invalidate
        // the iterator.
        found->second = c + 1;
    }
    names[result] = 1;
    return result;
}

// The map stores a row number because rows may move in memory when it grows. For the same reason
// the returned pointer holds only until the next call that adds a mesh.
std::pair<VistelGeometryStats::Entry*, bool> VistelGeometryStats::entryOf(const moxx::Mesh* mesh) {
    const auto [it, added] = index.try_emplace(mesh, rows.size());
    if (added)
        rows.emplace_back();
    return {&rows[it->second], added};
}

std::wstring materialUsesText(const VistelGeometryStats::Entry& entry) {
    std::wstring text;
    for (const auto& [id, count] : entry.materialUses)
        text += id + L"(" + std::to_wstring(count) + L"),";
    return text;
}

VistelObject::VistelObject(moxx::GenerateContext& context, std::size_t index, std::int32_t mode)
    : initialShapeIndex(index), initialShape(context.getInitialShape(index)),
      elevationMode(vistel::utf8(VistelObjectOptions::elevationModes().getValueById(mode))) {}

std::wstring VistelObject::initialShapeName() const {
    const wchar_t* n = initialShape != nullptr ? initialShape->getName() : nullptr;
    return n != nullptr ? std::wstring(n) : std::wstring(L"unnamed");
}

// The registry gets an empty delimiter, so digits at the end of the shape's name are dropped and
// handed out anew: with the prefix p_, two shapes called lot7 become p_lot and p_lot1.
void VistelObject::assignName(const std::wstring& objectPrefix, UniqueNameRegistry& registry) {
    prefix = objectPrefix;
    name = registry.makeUnique(prefix + initialShapeName(), L"");
}

// Appends to what earlier calls stored, so one call per shape gathers a whole tree. A null string
// is kept as an empty one and still counts as a reported value.
void VistelObject::addReports(const moxx::Shape& shape) {
    for (const auto& [key, value] : shape.getFloatReports())
        floatReports[vistel::utf8(*key)].push_back(value);
    for (const auto& [key, value] : shape.getBoolReports())
        boolReports[vistel::utf8(*key)].push_back(value);
    for (const auto& [key, value] : shape.getStringReports())
        stringReports[vistel::utf8(*key)].push_back(vistel::utf8(value ? *value : std::wstring()));
}

// An extent that is already filled is returned as it stands, which keeps the offset from being
// added twice. Geometries, transformations and offset therefore have to be final before the first
// call; later changes would not show.
const moxx::BoundingBox& VistelObject::computeExtent() {
    if (extent.isModified())
        return extent;
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const moxx::BoundingBox& box = geometries[i]->getBoundingBox();
        if (!box.isModified())
            continue;
        // Every corner: a rotated or mirrored instance does not keep its extremes in two of them.
        const std::vector<double>& lo = box.getMin();
        const std::vector<double>& hi = box.getMax();
        // The three low bits of the corner number pick the high or low bound for x, y and z:
        // corner 5, binary 101, takes high x, low y and high z.
        for (int corner = 0; corner < 8; ++corner) {
            const std::vector<double> p = {(corner & 1) != 0 ? hi[0] : lo[0], (corner & 2) != 0 ? hi[1] : lo[1],
                                           (corner & 4) != 0 ? hi[2] : lo[2]};
            const std::vector<double> q = vistel::transformPoint(p, transformations[i]);
            extent.add(q[0], q[1], q[2]);
        }
    }
    if (extent.isModified())
        extent.translate(offset);
    return extent;
}

void VistelObject::writeJSON(VistelWriter& writer, mox::SimpleOutputCallbacks& callbacks, std::int32_t metadataMode,
                             bool withKey, VistelGeometryStats* stats) {
    if (geometries.empty())
        return;
    if (withKey)
        vistel::writeKey(writer, vistel::utf8(name));
    if (stats != nullptr)
        countUses(*stats);
    // askPlacement fills extent as a side effect, through computeExtent. The const writeEntry
    // reads that member directly, so swapping the two would write an extent not yet computed.
    const VistelPlacement placement = askPlacement(callbacks);
    warnAboutAttributes(metadataMode);
    writeEntry(writer, placement, metadataMode);
}

void VistelObject::countUses(VistelGeometryStats& stats) const {
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const auto& meshes = geometries[i]->getMeshes();
        for (std::size_t j = 0; j < meshes.size(); ++j) {
            const moxx::Material* material = j < materials[i].size() ? materials[i][j].get() : nullptr;
            const auto [entry, added] = stats.entryOf(meshes[j].get());
            ++entry->materialUses[prefix + (material != nullptr ? material->name() : std::wstring())];
            entry->instanceOccurrences = added ? 1 : entry->instanceOccurrences + 1;
        }
    }
}

VistelPlacement VistelObject::askPlacement(mox::SimpleOutputCallbacks& callbacks) {
    const moxx::BoundingBox& box = computeExtent();
    VistelPlacement placement;
    placement.extentLatLon[0] = vistel::toLatLon(callbacks, initialShapeIndex, box.getMin());
    placement.extentLatLon[1] = vistel::toLatLon(callbacks, initialShapeIndex, box.getMax());
    placement.locationLatLon = vistel::toLatLon(callbacks, initialShapeIndex, offset);
    placement.elevation = callbacks.lumoGetCoord(initialShapeIndex, mox::Callbacks::COORD_ELEVATION, offset[0],
                                                 offset[1], offset[2], nullptr);
    return placement;
}

void VistelObject::warnAboutAttributes(std::int32_t metadataMode) const {
    if ((metadataMode == VistelObjectOptions::METADATA_ATTRIBUTES ||
         metadataMode == VistelObjectOptions::METADATA_ALL) &&
        initialShape != nullptr)
        warnAboutEmptyAttributes(*initialShape);
}

void VistelObject::writeEntry(VistelWriter& writer, const VistelPlacement& placement, std::int32_t metadataMode) const {
    using namespace common::json;
    writer.StartObject();
    vistel::writeStandardHeader(writer);
    writer.StartObject();

    vistel::writeKey(writer, "geometries");
    writer.StartArray();
    // One element is written per mesh, not per geometry: a geometry with two meshes gives two
    // elements with the same transformation. A missing material leaves the bare prefix as its
    // name, and a missing written name falls back to the mesh's own.
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        const auto& meshes = geometries[i]->getMeshes();
        for (std::size_t j = 0; j < meshes.size(); ++j) {
            const moxx::Material* material = j < materials[i].size() ? materials[i][j].get() : nullptr;
            writer.StartObject();
            vistel::writeKey(writer, "geometry");
            const bool named = i < meshNames.size() && j < meshNames[i].size();
            vistel::writeString(writer, vistel::utf8(prefix + (named ? meshNames[i][j] : meshes[j]->getName())));
            vistel::writeKey(writer, "materials");
            writer.StartArray();
            vistel::writeString(writer,
                                vistel::utf8(prefix + (material != nullptr ? material->name() : std::wstring())));
            writer.EndArray();
            writeDoubleArray(writer, "transformation", transformations[i]);
            writer.EndObject();
        }
    }
    writer.EndArray();

    vistel::writeKey(writer, "extent");
    writer.StartArray();
    writeDoubleArray(writer, "", extent.getMin());
    writeDoubleArray(writer, "", extent.getMax());
    writer.EndArray();
    vistel::writeKey(writer, "extentLatLon");
    writer.StartArray();
    writeDoubleArray(writer, "", placement.extentLatLon[0]);
    writeDoubleArray(writer, "", placement.extentLatLon[1]);
    writer.EndArray();
    writeDoubleArray(writer, "locationLatLon", placement.locationLatLon);
    // What is left of the offset once the host's location is taken off: offset 105.5 with location
    // 100 gives 5.5. An axis without a location value counts as 0.
    std::vector<double> translation(3);
    for (std::size_t a = 0; a < 3; ++a)
        translation[a] = offset[a] - (a < location.size() ? location[a] : 0.0);
    writeDoubleArray(writer, "translation", translation, &milliPrecision());
    vistel::writeKey(writer, "elevation");
    writeDouble(writer, placement.elevation, &milliPrecision());
    vistel::writeKey(writer, "elevationMode");
    vistel::writeString(writer, elevationMode);
    vistel::writeKey(writer, "layer");
    if (!layer.empty()) {
        vistel::writeString(writer, vistel::utf8(layer));
    } else {
        const mox::AttributeMap* attributes = initialShape != nullptr ? initialShape->getAttributeMap() : nullptr;
        vistel::writeString(writer, vistel::utf8(common::readString(attributes, common::options::layerNameKey(), L"")));
    }
    vistel::writeKey(writer, "name");
    // This name keeps its digits and may repeat between objects; the unique one serves as the
    // entry's key.
    vistel::writeString(writer, vistel::utf8(prefix + initialShapeName()));
    if ((metadataMode == VistelObjectOptions::METADATA_ATTRIBUTES ||
         metadataMode == VistelObjectOptions::METADATA_ALL) &&
        initialShape != nullptr)
        writeVistelAttributes(writer, *initialShape);
    if (metadataMode == VistelObjectOptions::METADATA_REPORTS || metadataMode == VistelObjectOptions::METADATA_ALL)
        writeReports(writer);
    writer.EndObject();
    writer.EndObject();
}

// The key flag is off because this writer starts at the root, with no open object to take a key;
// key and colon are joined on as text. The object must have geometry, or nothing would follow the
// colon.
std::string VistelObject::writeRecord(mox::SimpleOutputCallbacks& callbacks, std::int32_t metadataMode) {
    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writeJSON(writer, callbacks, metadataMode, false, nullptr);
    return "\"" + vistel::utf8(name) + "\" : " + std::string(buffer.GetString(), buffer.GetSize());
}

void VistelObject::writeReports(VistelWriter& writer) const {
    StatsMap stats;
    // Bool and string values are added as NaN: they raise n but leave sum, min and max alone, and
    // so appear in the last column among the values that are not finite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [key, values] : floatReports)
        for (const double v : values)
            addValue(stats, key, v);
    for (const auto& [key, values] : boolReports)
        for (std::size_t i = 0; i < values.size(); ++i)
            addValue(stats, key, nan);
    for (const auto& [key, values] : stringReports)
        for (std::size_t i = 0; i < values.size(); ++i)
            addValue(stats, key, nan);

    vistel::writeKey(writer, "reports");
    writer.StartObject();
    // The columns are number of values, its share of the group, sum, its share, mean, minimum,
    // maximum and number of non-finite values. With area.roof at 10 and 30 and area.wall at 60,
    // the row of area.roof is 2, 66.67, 40, 40, 20, 10, 30, 0. A key without a dot has no group
    // and shows 100 for both shares.
    for (const auto& [key, s] : stats) {
        const ReportStats* parent = nullptr;
        const std::size_t dot = key.find('.');
        if (dot != std::string::npos) {
            const auto found = stats.find(key.substr(0, dot));
            if (found != stats.end())
                parent = &found->second;
        }
        const bool any = s.count != 0;
        vistel::writeKey(writer, key);
        writer.StartArray();
        writer.Uint64(s.n);
        common::json::writeDouble(
            writer, parent != nullptr ? percent(static_cast<double>(s.n), static_cast<double>(parent->n)) : 100.0);
        common::json::writeDouble(writer, s.sum);
        common::json::writeDouble(writer, parent != nullptr ? percent(s.sum, parent->sum) : 100.0);
        common::json::writeDouble(writer, any ? s.sum / static_cast<double>(s.count) : 0.0);
        common::json::writeDouble(writer, any ? s.min : 0.0);
        common::json::writeDouble(writer, any ? s.max : 0.0);
        writer.Uint64(s.n - s.count);
        writer.EndArray();
    }
    writer.EndObject();
}

namespace {

// The "/enc/metaData/" keys of the attributes in "/enc/metaDataOrder" order.
std::vector<std::wstring> metaDataKeys(const mox::AttributeMap* attributes) {
    std::vector<std::wstring> keys;
    std::size_t count = 0;
    const wchar_t* const* all = attributes != nullptr ? attributes->getKeys(&count) : nullptr;
    for (std::size_t i = 0; all != nullptr && i < count; ++i)
        if (std::wstring(all[i]).rfind(metaDataPrefix(), 0) == 0)
            keys.emplace_back(all[i]);

    std::vector<std::wstring> order;
    if (vistel::readStringArray(attributes, common::options::metaDataOrderKey(), order)) {
        // A key missing from the list ranks as the list's size and so sorts behind the listed
        // ones, where the stable sort keeps the order of getKeys. Whole keys are compared, so the
        // list has to include the prefix.
        const auto rank = [&order](const std::wstring& key) {
            return static_cast<std::size_t>(std::find(order.begin(), order.end(), key) - order.begin());
        };
        std::stable_sort(keys.begin(), keys.end(),
                         [&rank](const std::wstring& a, const std::wstring& b) { return rank(a) < rank(b); });
    }
    return keys;
}

bool isEmptyText(const wchar_t* text) {
    return text == nullptr || *text == L'\0';
}

} // namespace

void warnAboutEmptyAttributes(const moxx::InitialShape& initialShape) {
    const mox::AttributeMap* attributes = initialShape.getAttributeMap();
    for (const std::wstring& key : metaDataKeys(attributes))
        if (attributes->getType(key.c_str()) == mox::Attributable::PT_STRING &&
            isEmptyText(attributes->getString(key.c_str())))
            moxx::LogWarning("ignored empty string attribute in initial shape with key '%1%'") %
                vistel::utf8(key.substr(metaDataPrefix().size()));
}

void writeVistelAttributes(VistelWriter& writer, const moxx::InitialShape& initialShape) {
    const mox::AttributeMap* attributes = initialShape.getAttributeMap();
    vistel::writeKey(writer, "attributes");
    writer.StartObject();
    for (const std::wstring& key : metaDataKeys(attributes)) {
        const std::string member = vistel::utf8(key.substr(metaDataPrefix().size()));
        switch (attributes->getType(key.c_str())) {
        case mox::Attributable::PT_STRING: {
            const wchar_t* text = attributes->getString(key.c_str());
            // Leave before the key is written, since a key without a value would break the object.
            // The break ends only the switch; the loop goes on.
            if (isEmptyText(text))
                break;
            vistel::writeKey(writer, member);
            vistel::writeString(writer, vistel::utf8(text));
            break;
        }
        case mox::Attributable::PT_FLOAT:
            vistel::writeKey(writer, member);
            common::json::writeDouble(writer, attributes->getFloat(key.c_str()));
            break;
        case mox::Attributable::PT_BOOL:
            vistel::writeKey(writer, member);
            writer.Bool(attributes->getBool(key.c_str()));
            break;
        case mox::Attributable::PT_INT:
            vistel::writeKey(writer, member);
            writer.Int(attributes->getInt(key.c_str()));
            break;
        default: break;
        }
    }
    writer.EndObject();
}
