/*
 * Keeps the mesh of one tree node and writes it as a binary geometry buffer and as JSON
 * descriptions of that buffer. The geometry stays in shared blocks; a map from feature to element
 * to entries only points into them, and each entry names its material by an index into a table.
 * Features, faces and sections follow the map's iteration order everywhere, so ids, face ranges,
 * offsets and bytes agree with each other. Writing runs from computeLayout through outputValues,
 * which needs the owner node and the coordinate system, to fillGeometryBuffer, which needs
 * neither. The mesh must not change between those last two steps.
 */
#include "i3s/I3sMesh.h"

#include "i3s/ByteBuffer.h"
#include "i3s/CoordinateSystem.h"
#include "i3s/HeapTrim.h"
#include "i3s/GeometryArena.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "common/JsonNumbers.h"
#include "common/UVMeasures.h"
#include "mox/AttributeMap.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/MOXUtils.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

namespace i3s {

namespace {

// Blocks read between two checks of the spill file's resident pages. A large node's walk over
// its blocks reads back much of its subtree's geometry, and the finalisation's pieces walk side
// by side: what a walk has read can go before it ends.
constexpr std::size_t BLOCKS_PER_READ_BACK_CHECK = 256;

// The caller owns the counter, so each walk counts its own blocks: pages are dropped after the
// 256th, the 512th and so on. Without an owner or a store the walk is still counted but nothing is
// dropped.
void dropReadBackEvery(const TreeNode* owner, std::size_t& read) {
    if (++read % BLOCKS_PER_READ_BACK_CHECK != 0 || owner == nullptr || owner->store == nullptr)
        return;
    if (const std::shared_ptr<GeometryArena>& arena = owner->store->getGeometryArena())
        arena->dropResident();
}

// Reads three values unchecked, so the vector must hold at least three.
Vec3 toVec(const std::vector<double>& v) {
    return {v[0], v[1], v[2]};
}

// NaN is caught first because std::clamp would hand it through and converting it to an integer is
// undefined. The cast drops the fraction, so 254.9 becomes 254.
std::uint8_t clampByte(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// The same as clampByte for the 16-bit range; callers choose ceil or floor beforehand, as the cast
// itself only cuts off.
std::uint16_t regionValue(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// A material outside the placement map samples the whole atlas unscaled.
const common::TextureAtlas::TextureTransform& placementOf(const AtlasPlacements& placements,
                                                          const std::shared_ptr<moxx::Material>& material) {
    // Static, because callers keep the address of what is returned here after the call has ended.
    static const common::TextureAtlas::TextureTransform whole{nullptr, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
    const auto it = placements.find(material);
    return it != placements.end() ? it->second : whole;
}

// The offset counts bytes from the start of the buffer, header included; the count is in elements,
// which are vertices for vertex sections and features for feature sections.
void writeSectionDescription(JsonWriter& json, const SchemaAttribute& row, std::uint64_t offset, std::uint64_t count) {
    json.Key(row.name);
    json.StartObject();
    json.Key("byteOffset");
    json.Uint64(offset);
    json.Key("count");
    json.Uint64(count);
    writeString(json, "valueType", row.valueType);
    json.Key("valuesPerElement");
    json.Uint(row.valuesPerElement);
    json.EndObject();
}

} // namespace

// writeGeometryDescription takes row 0 for the ids and row 1 for the face ranges, so the order of
// the rows matters.
const std::vector<SchemaAttribute>& featureSchema() {
    static const std::vector<SchemaAttribute> rows = {{1, "UInt64", "featureId", "id"},
                                                      {2, "UInt32", "faceRange", "faceRange"}};
    return rows;
}

// The rows stand in the order of the buffer's sections. A vertex takes 12 bytes of position, 12 of
// normal, 8 of uv0, 4 of colour and 8 of region, 44 together, hence the 132 bytes per face in
// computeLayout. A change here needs the same change there and in fillGeometryBuffer.
const std::vector<SchemaAttribute>& vertexSchema() {
    static const std::vector<SchemaAttribute> rows = {{3, "Float32", "position", "position"},
                                                      {3, "Float32", "normal", "normal"},
                                                      {2, "Float32", "uv0", "uv0"},
                                                      {4, "UInt8", "color", "color"},
                                                      {4, "UInt16", "uvRegion", "region"}};
    return rows;
}

void writeSchemaAttribute(JsonWriter& json, const SchemaAttribute& row) {
    json.Key(row.name);
    json.StartObject();
    writeString(json, "valueType", row.valueType);
    json.Key("valuesPerElement");
    json.Uint(row.valuesPerElement);
    json.EndObject();
}

void writeGeometryBufferAttribute(JsonWriter& json, const SchemaAttribute& row, const char* binding) {
    json.Key(row.bufferName);
    json.StartObject();
    writeString(json, "type", row.valueType);
    json.Key("component");
    json.Uint(row.valuesPerElement);
    writeString(json, "binding", binding);
    json.EndObject();
}

void writeDefaultGeometrySchema(JsonWriter& json) {
    json.StartObject();
    writeString(json, "geometryType", "triangles");
    writeString(json, "topology", "PerAttributeArray");
    json.Key("header");
    json.StartArray();
    // These two counts are the eight bytes fillGeometryBuffer writes first, in this order, and the
    // reason the positions start at offset 8.
    for (const char* property : {"vertexCount", "featureCount"}) {
        json.StartObject();
        writeString(json, "property", property);
        writeString(json, "type", "UInt32");
        json.EndObject();
    }
    json.EndArray();
    json.Key("ordering");
    json.StartArray();
    // Readers find the sections by this order alone, so it comes from the same rows as the
    // attributes below.
    for (const SchemaAttribute& row : vertexSchema())
        json.String(row.name);
    json.EndArray();
    json.Key("vertexAttributes");
    json.StartObject();
    for (const SchemaAttribute& row : vertexSchema())
        writeSchemaAttribute(json, row);
    json.EndObject();
    json.Key("featureAttributeOrder");
    json.StartArray();
    for (const SchemaAttribute& row : featureSchema())
        json.String(row.name);
    json.EndArray();
    json.Key("featureAttributes");
    json.StartObject();
    for (const SchemaAttribute& row : featureSchema())
        writeSchemaAttribute(json, row);
    json.EndObject();
    json.EndObject();
}

// Colour channels are cut off while opacity is rounded: 0.5 gives 127 for a channel, but 128 for
// opacity, since 127.5 goes to the even neighbour. A missing channel counts as 0, and values
// outside 0 to 1 end at 0 or 255.
std::array<std::uint8_t, 4> colorBytes(const moxx::Material& material) {
    const std::vector<double>& diffuse = material.diffuseColor();
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = clampByte(std::trunc((i < diffuse.size() ? diffuse[i] : 0.0) * 255.0));
    // Ties to even, whatever rounding mode the host left behind.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    out[3] = clampByte(std::nearbyint(material.opacity() * 255.0));
    // The rounding mode belongs to the thread and outlasts this call, so the host gets its own
    // back.
    std::fesetround(previous);
    return out;
}

// Groups the input meshes by feature and element. An element that turns up twice under one feature
// gets its meshes appended to the same entries rather than replacing them.
I3sMesh::I3sMesh(const FeatureInputs& inputs, std::set<std::uint64_t> initialShapes, CoordinateSystem* coordinateSystem)
    : initialShapes(std::move(initialShapes)), coordinateSystem(coordinateSystem) {
    for (const FeatureInput& f : inputs)
        for (const ElementInput& e : f.elements) {
            std::vector<Entry>& entries = features[f.featureId][e.elementId];
            // Meshes and materials pair up by position; what the longer list has beyond the
            // shorter one is left out.
            const std::size_t n = std::min(e.meshes.size(), e.materials.size());
            entries.reserve(entries.size() + n);
            for (std::size_t i = 0; i < n; ++i) {
                const MeshRef& mesh = e.meshes[i];
                if (mesh)
                    holdBlock(mesh.block);
                // The entry carries a plain pointer, kept alive only by the block list filled just
                // above. An empty mesh still makes an entry, with no block, which is why the walks
                // below test the block before reading it.
                entries.push_back({mesh.block.get(), mesh.index, materialIndex(e.materials[i])});
            }
        }
}

// The copy shares the geometry blocks and points to the same owner node. The initial shapes do not
// come along, so a report written from a copy names none.
I3sMesh::I3sMesh(const I3sMesh& other)
    : owner(other.owner), features(other.features), coordinateSystem(other.coordinateSystem),
      boundingBox(other.boundingBox),
      layout(other.layout ? std::make_unique<GeometryLayout>(*other.layout) : nullptr),
      materialTable(other.materialTable), blocks(other.blocks) {}

// Materials are compared by pointer, so two equal materials in different objects get separate
// slots. A null material gets a slot too, and outputValues colours it white. The scan starts at
// the newest slot, where a run of meshes with one material finds its match at once.
std::uint32_t I3sMesh::materialIndex(const std::shared_ptr<moxx::Material>& material) {
    // A node mesh has a few materials (one per material group, often one): a scan suffices.
    for (std::size_t i = materialTable.size(); i-- > 0;)
        if (materialTable[i] == material)
            return static_cast<std::uint32_t>(i);
    // Slots are only appended, so indices already stored in entries stay valid; removeElement
    // leaves slots behind that no entry uses any more.
    materialTable.push_back(material);
    return static_cast<std::uint32_t>(materialTable.size() - 1);
}

void I3sMesh::holdBlock(const std::shared_ptr<const GeometryBlock>& block) {
    // Meshes of one block arrive together; a block held twice only costs its pointer again, where
    // a search of every held block would grow with the square of a level's buildings.
    if (blocks.empty() || blocks.back() != block)
        blocks.push_back(block);
}

// Turns an entry's plain pointer back into a reference that shares ownership, by searching the
// held blocks one after the other. An entry without a block yields an empty reference.
MeshRef I3sMesh::meshRefOf(const Entry& e) const {
    for (const auto& block : blocks)
        if (block.get() == e.block)
            return MeshRef(block, e.index);
    return MeshRef();
}

// Copies entries of another mesh with their material indices translated to this mesh's table. If
// the other table is {A, B} and this one {B}, index 0 becomes 1, because A is appended, and index
// 1 becomes 0. The block pointers are copied unchanged, so the caller has to hold the other mesh's
// blocks as well.
std::vector<I3sMesh::Entry> I3sMesh::adopt(const I3sMesh& other, const std::vector<Entry>& entries) {
    std::vector<Entry> out(entries);
    for (Entry& e : out)
        e.material = materialIndex(other.materialTable[e.material]);
    return out;
}

I3sMesh::~I3sMesh() = default;

void I3sMesh::ensureBoundingBox() {
    if (boundingBoxValid)
        return;
    // As BoundingBox::add of every coordinate collectVertexCoordinates gives, in its order,
    // without the copy.
    double* low = boundingBox.getMin().data();
    double* high = boundingBox.getMax().data();
    std::size_t read = 0;
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries)
                if (e.block) {
                    const GeometryBlock::Span& span = e.block->span(e.index);
                    for (std::uint32_t k = 0; k < span.vertexCount; ++k) {
                        const double* c = e.block->vertex(span, k);
                        for (int a = 0; a < 3; ++a) {
                            // fmin and fmax return the other operand when one is NaN, so a NaN
                            // coordinate leaves the bounds as they were.
                            low[a] = std::fmin(low[a], c[a]);
                            high[a] = std::fmax(high[a], c[a]);
                        }
                    }
                    dropReadBackEvery(owner, read);
                }
    boundingBoxValid = true;
}

// The ids come in the same order as the ranges of getFaceRanges and the id section of the buffer,
// so equal positions belong together.
std::vector<std::uint64_t> I3sMesh::getFeatureIds() const {
    std::vector<std::uint64_t> ids;
    ids.reserve(features.size());
    for (const auto& [id, elements] : features)
        ids.push_back(id);
    return ids;
}

// Appends three doubles per vertex and keeps what the list already holds. Vertices are taken once
// per mesh as stored, not once per face corner as in the buffer.
void I3sMesh::collectVertexCoordinates(std::vector<double>& out) const {
    // Sized first: a list grown by doubling holds up to twice a large node's coordinates.
    std::size_t count = 0;
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries)
                if (e.block)
                    count += e.block->span(e.index).vertexCount;
    // Counts from the present size: with 6 doubles already there and 4 vertices to come, room is
    // made for 18.
    out.reserve(out.size() + 3 * count);
    std::size_t read = 0;
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries)
                if (e.block) {
                    e.block->appendVertexCoordinates(e.index, out);
                    dropReadBackEvery(owner, read);
                }
}

// The box is in the coordinates of the blocks, before any conversion to the output's frame; an
// unknown feature gives a box nothing was added to.
moxx::BoundingBox I3sMesh::getFeatureBoundingBox(std::uint64_t featureId) const {
    moxx::BoundingBox box;
    const auto it = features.find(featureId);
    if (it == features.end())
        return box;
    for (const auto& [elementId, entries] : it->second)
        for (const Entry& e : entries)
            if (e.block)
                e.block->addToBox(e.index, box);
    return box;
}

moxx::BoundingBox I3sMesh::getFeatureWorldBoundingBox(std::uint64_t featureId) const {
    return toWorldBoundingBox(getFeatureBoundingBox(featureId));
}

// Converts the lowest and the highest corner and spans a new box over the two. Adding them as
// points, instead of setting them as minimum and maximum, keeps the box in order when the
// conversion reverses an axis.
moxx::BoundingBox I3sMesh::toWorldBoundingBox(const moxx::BoundingBox& m) const {
    const Vec3 a = coordinateSystem->toOutput(toVec(m.getMin()));
    const Vec3 b = coordinateSystem->toOutput(toVec(m.getMax()));
    moxx::BoundingBox box;
    box.add(a[0], a[1], a[2]);
    box.add(b[0], b[1], b[2]);
    return box;
}

// Both ends are inclusive and count faces over the whole node. With features of 4 and 2 faces the
// first gets {0, 3} and the second {4, 5}; an unknown id gets {6, 5}, whose end lies before its
// start.
std::array<std::uint32_t, 2> I3sMesh::getFaceRange(std::uint64_t featureId) const {
    std::uint64_t first = 0;
    for (const auto& [id, elements] : features) {
        std::uint64_t faces = 0;
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries)
                faces += e.faceCount();
        if (id == featureId)
            return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first + faces - 1)};
        first += faces;
    }
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first - 1)};
}

// Gives for every feature what getFaceRange gives for one, in a single walk; asking feature by
// feature would start from the first feature each time.
std::vector<std::array<std::uint32_t, 2>> I3sMesh::getFaceRanges() const {
    std::vector<std::array<std::uint32_t, 2>> ranges;
    ranges.reserve(features.size());
    std::uint64_t first = 0;
    for (const auto& [id, elements] : features) {
        std::uint64_t faces = 0;
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries)
                faces += e.faceCount();
        ranges.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first + faces - 1)});
        first += faces;
    }
    return ranges;
}

// Joins the other mesh's entries to this one. Features and elements known to both are united, with
// this mesh's entries first, so its faces also come first within the element.
void I3sMesh::merge(const I3sMesh& other) {
    if (!features.empty()) {
        // The loops below read the other mesh while they insert into this one, which would
        // invalidate their own iterators if both were the same. The copy avoids that, and a mesh
        // merged with itself ends up with every entry twice.
        if (&other == this)
            return merge(I3sMesh(other));
        // The entries adopted below point into these blocks, so this mesh must share their
        // ownership before the other one may go.
        blocks.insert(blocks.end(), other.blocks.begin(), other.blocks.end());
        for (const auto& [id, otherElements] : other.features) {
            auto it = features.find(id);
            if (it == features.end()) {
                Elements adopted;
                for (const auto& [elementId, entries] : otherElements)
                    adopted.emplace(elementId, adopt(other, entries));
                features.emplace(id, std::move(adopted));
                continue;
            }
            for (const auto& [elementId, entries] : otherElements) {
                auto& own = it->second[elementId];
                const std::vector<Entry> adopted = adopt(other, entries);
                own.insert(own.end(), adopted.begin(), adopted.end());
            }
        }
        // Every offset depends on the face and feature counts, so the next computeLayout has to
        // start afresh.
        layout.reset();
    } else if (&other != this) {
        // An empty mesh takes the other's content whole. Material indices mean something only
        // against the table they were made for, so entries and table are replaced together, and
        // the layout still fits because the counts are the same.
        features = other.features;
        materialTable = other.materialTable;
        blocks = other.blocks;
        layout = other.layout ? std::make_unique<GeometryLayout>(*other.layout) : nullptr;
    }
    boundingBox = moxx::BoundingBox();
}

// The result is indexed by an entry's material and saves a map lookup per mesh. It holds pointers
// into the given map, which must outlive it.
std::vector<const common::TextureAtlas::TextureTransform*>
I3sMesh::placementsByMaterial(const AtlasPlacements& placements) const {
    std::vector<const common::TextureAtlas::TextureTransform*> out;
    out.reserve(materialTable.size());
    for (const std::shared_ptr<moxx::Material>& material : materialTable)
        out.push_back(&placementOf(placements, material));
    return out;
}

// Averages the texel size over the meshes, with u and v as separate samples. A uvScale of 2 on a
// placement 0.25 wide with scale 1 gives 8, and in an atlas 1024 wide 8 / 1024 = 0.0078125.
double I3sMesh::averageTexelSize(const AtlasPlacements& placements, double atlasWidth, double atlasHeight) const {
    double sum = 0.0;
    std::uint64_t count = 0;
    const auto byMaterial = placementsByMaterial(placements);
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries) {
                if (!e.block || !e.block->span(e.index).hasUVSet)
                    continue;
                const std::array<double, 2> s = e.block->uvScale(e.index);
                const auto& p = *byMaterial[e.material];
                const double su = s[0] / ((p.uMax - p.uMin) * p.scaleU);
                const double sv = s[1] / ((p.vMax - p.vMin) * p.scaleV);
                // Zero, negative and NaN scales all fail this test and stay out of both sum and
                // count.
                if (su > 0) {
                    sum += su / atlasWidth;
                    ++count;
                }
                if (sv > 0) {
                    sum += sv / atlasHeight;
                    ++count;
                }
            }
    // With no sample the sum is 0 and with one it is the average already, so nothing is ever
    // divided by zero.
    return count > 1 ? sum / static_cast<double>(count) : sum;
}

// Lists each element with its box and an estimate of its bytes: 132 per face, as the vertex
// sections take, and 16 per mesh entry. Two meshes of 10 and 5 faces give 132 * 15 + 32 = 2012.
std::vector<I3sMesh::ElementRecord> I3sMesh::getElements() const {
    std::vector<ElementRecord> out;
    std::size_t read = 0;
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements) {
            ElementRecord r{elementId, 0, {}};
            for (const Entry& e : entries) {
                r.sizeEstimate += 132 * e.faceCount() + 16;
                if (e.block) {
                    e.block->addToBox(e.index, r.box);
                    dropReadBackEvery(owner, read);
                }
            }
            out.push_back(std::move(r));
        }
    return out;
}

// Takes the element out of the first feature that has it and stops there. The blocks and material
// slots remain, since other entries may refer to them.
void I3sMesh::removeElement(std::uint64_t elementId) {
    for (auto it = features.begin(); it != features.end(); ++it) {
        if (it->second.erase(elementId) == 0)
            continue;
        // A feature left without elements has to go, or it would still be counted in the id and
        // face range sections. Its attributes are removed first, because the key is read from the
        // entry about to be erased.
        if (it->second.empty()) {
            if (owner != nullptr && owner->attributes)
                owner->attributes->remove(it->first);
            features.erase(it);
        }
        // The iterator may have just been erased, so the loop must not advance it.
        break;
    }
    layout.reset();
    boundingBox = moxx::BoundingBox();
}

// Computed once and kept until the content changes; the reference returned is good only until
// then.
const GeometryLayout& I3sMesh::computeLayout() {
    if (layout)
        return *layout;
    auto l = std::make_unique<GeometryLayout>();
    std::uint64_t faces = 0;
    for (const auto& [id, elements] : features) {
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries)
                faces += e.faceCount();
        // A running total, so features of 4 and 2 faces give 3 and 5; fillGeometryBuffer derives
        // each range's start from the end before it.
        l->lastFaceOfFeature.push_back(faces - 1);
    }
    const std::uint64_t f = faces, n = features.size();
    l->faceCount = f;
    // The sections follow the header without gaps. For 2 faces and 1 feature the positions start
    // at 8, normals at 80, uv0 at 152, colours at 200, regions at 224, ids at 272 and face ranges
    // at 280, ending at 288.
    l->positionOffset = 8;
    l->positionSize = 36 * f;
    l->normalOffset = 36 * f + 8;
    l->normalSize = 36 * f;
    l->uv0Offset = 72 * f + 8;
    l->uv0Size = 24 * f;
    l->colorOffset = 96 * f + 8;
    l->colorSize = 12 * f;
    l->regionOffset = 108 * f + 8;
    l->regionSize = 24 * f;
    l->featureIdOffset = 132 * f + 8;
    l->featureIdSize = 8 * n;
    l->faceRangeOffset = 132 * f + 8 + 8 * n;
    l->faceRangeSize = 8 * n;
    layout = std::move(l);
    return *layout;
}

void I3sMesh::writeGeometryDescription(JsonWriter& json) {
    const GeometryLayout& l = computeLayout();
    writeString(json, "type", "triangles");
    writeString(json, "topology", "PerAttributeArray");
    json.Key("vertexAttributes");
    json.StartObject();
    // Listed in the order of vertexSchema, since the loop pairs the two by index. Faces share no
    // vertices in the buffer, so each section counts three per face.
    const std::uint64_t offsets[] = {l.positionOffset, l.normalOffset, l.uv0Offset, l.colorOffset, l.regionOffset};
    for (std::size_t i = 0; i < vertexSchema().size(); ++i)
        writeSectionDescription(json, vertexSchema()[i], offsets[i], 3 * l.faceCount);
    json.EndObject();
    json.Key("featureAttributes");
    json.StartObject();
    writeSectionDescription(json, featureSchema()[0], l.featureIdOffset, features.size());
    writeSectionDescription(json, featureSchema()[1], l.faceRangeOffset, features.size());
    json.EndObject();
}

// What the geometry buffer takes from the host and the node, worked out on the request's thread:
// the rest of the buffer is made from it and the blocks alone, so that it can be made as a piece.
struct I3sMesh::OutputValues {
    // A copy, so that the buffer can still be made after the mesh has dropped its cached layout.
    GeometryLayout layout;
    // Per mesh entry with a block, in buffer order: its vertices relative to the box centre, then
    // its normals, in the output's frame. Left uninitialised until written: every value is.
    std::unique_ptr<float[]> converted;
    // Per material of the table.
    std::vector<common::TextureAtlas::TextureTransform> placements;
    // Red, green, blue and opacity, as they go into the buffer.
    std::vector<std::array<std::uint8_t, 4>> colors;
};

// Does all the work that calls the coordinate system or reads the owner's boxes, both of which
// must be ready by now. The order in which values are laid down here is the order in which
// fillGeometryBuffer picks them up.
std::shared_ptr<I3sMesh::OutputValues> I3sMesh::outputValues(const AtlasPlacements& placements) {
    auto out = std::make_shared<OutputValues>();
    out->layout = computeLayout();
    const std::vector<double> obbCenter{owner->getOrientedBox().center.x, owner->getOrientedBox().center.y,
                                        owner->getOrientedBox().center.z};
    // The centre is converted as well, because positions are made relative to it in the output's
    // frame, not in the model's.
    const Vec3 origin = coordinateSystem->toOutput(toVec(obbCenter));
    // All normals are converted at this one point, the centre of the node's box, so its own
    // conversion is needed only once.
    const Vec3 normalPoint = toVec(owner->box.getCenter());
    const Vec3 normalPointOut = coordinateSystem->toOutput(normalPoint);
    std::size_t values = 0;
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries)
                if (e.block)
                    values += 3 * (std::size_t{e.block->span(e.index).vertexCount} + e.block->span(e.index).normalCount);
    out->converted.reset(new float[values]);
    float* at = out->converted.get();
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries) {
                if (!e.block)
                    continue;
                const GeometryBlock& block = *e.block;
                const GeometryBlock::Span& span = block.span(e.index);
                for (std::uint32_t i = 0; i < span.vertexCount; ++i) {
                    const double* c = block.vertex(span, i);
                    const Vec3 g = coordinateSystem->toOutput({c[0], c[1], c[2]});
                    // The subtraction is done in double and only the small difference becomes a
                    // float. Near 5000000 floats are 0.5 apart, so a coordinate of 5000000.25
                    // converted directly would lose its quarter.
                    for (int k = 0; k < 3; ++k)
                        *at++ = static_cast<float>(g[k] - origin[k]);
                }
                for (std::uint32_t i = 0; i < span.normalCount; ++i) {
                    const double* c = block.normal(span, i);
                    const Vec3 n = coordinateSystem->toOutputNormal({c[0], c[1], c[2]}, normalPoint, normalPointOut);
                    for (int k = 0; k < 3; ++k)
                        *at++ = static_cast<float>(n[k]);
                }
            }
    // Per material of the table: the comparator's lookup and the colour's rounding once, not
    // once per mesh.
    out->placements.reserve(materialTable.size());
    out->colors.reserve(materialTable.size());
    for (const std::shared_ptr<moxx::Material>& material : materialTable) {
        // Copied by value, so that nothing made later depends on the caller's map.
        out->placements.push_back(placementOf(placements, material));
        out->colors.push_back(material ? colorBytes(*material) : std::array<std::uint8_t, 4>{255, 255, 255, 255});
    }
    return out;
}

namespace {

// Bytes gathered for a sink in runs of STAGING_BYTES.
class Staging {
public:
    static constexpr std::size_t STAGING_BYTES = 0x10000;
    explicit Staging(ByteSink& sink) : sink(sink), bytes(STAGING_BYTES) {}
    // Does not flush: bytes still gathered are lost unless flush is called at the end.
    ~Staging() = default;
    // Room for n bytes (at most STAGING_BYTES) at the end of the run.
    std::uint8_t* take(std::size_t n) {
        // Sends the run on before it would overflow, so a request is never split. After the 8
        // header bytes 1820 faces of 36 bytes fit, 65528 in all, and the next face starts a new
        // run. The returned place must be filled before the next call, which may send it and reuse
        // the memory.
        if (used + n > bytes.size())
            flush();
        std::uint8_t* at = bytes.data() + used;
        used += n;
        return at;
    }
    void flush() {
        if (used > 0)
            sink.write(bytes.data(), used);
        used = 0;
    }

private:
    ByteSink& sink;
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
};

} // namespace

// Writes the sections in the order and sizes of computeLayout; the descriptions give their offsets
// from there, so every face must write its full share even where it has no data. It reads only the
// values, the map and the blocks.
void I3sMesh::fillGeometryBuffer(const OutputValues& values, ByteSink& sink) const {
    const GeometryLayout& l = values.layout;
    Staging out(sink);
    putValue(out.take(4), static_cast<std::uint32_t>(3 * l.faceCount));
    putValue(out.take(4), static_cast<std::uint32_t>(features.size()));

    // The buffer is laid out section by section; each section walks every corner of every face.
    struct EntryView {
        const GeometryBlock* block;
        const GeometryBlock::Span* span;
        const float* positions;
        const float* normals;
        std::uint32_t material;
    };
    // Flattens the map once, so that the five vertex sections need not walk it again.
    std::vector<EntryView> views;
    const float* converted = values.converted.get();
    for (const auto& [id, elements] : features)
        for (const auto& [elementId, entries] : elements)
            for (const Entry& e : entries) {
                if (!e.block)
                    continue;
                const GeometryBlock::Span& span = e.block->span(e.index);
                // Finds each mesh's floats by advancing as outputValues did. After a mesh of 4
                // vertices and 2 normals, whose normals start at float 12, the next mesh starts at
                // float 18.
                const float* positions = converted;
                const float* normals = converted + 3 * std::size_t{span.vertexCount};
                converted = normals + 3 * std::size_t{span.normalCount};
                views.push_back({e.block, &span, positions, normals, e.material});
            }
    for (const EntryView& v : views)
        for (std::uint32_t face = 0; face < v.span->faceCount; ++face) {
            // A vertex used by several faces is written again for each of them, as the buffer has
            // no index section.
            const std::uint32_t* vertices = v.block->faceVertices(*v.span, face);
            std::uint8_t* at = out.take(36);
            for (int corner = 0; corner < 3; ++corner)
                std::memcpy(at + 12 * corner, &v.positions[3 * std::size_t{vertices[corner]}], 12);
        }
    for (const EntryView& v : views)
        for (std::uint32_t face = 0; face < v.span->faceCount; ++face) {
            const std::uint32_t* normalIndices = v.block->faceNormals(*v.span, face);
            std::uint8_t* at = out.take(36);
            // The first corner decides for the whole face. The zeros must be written out, because
            // the staging memory still holds bytes of an earlier run.
            if (normalIndices[0] == GeometryBlock::NO_INDEX) {
                std::memset(at, 0, 36);
                continue;
            }
            for (int corner = 0; corner < 3; ++corner)
                std::memcpy(at + 12 * corner, &v.normals[3 * std::size_t{normalIndices[corner]}], 12);
        }
    for (const EntryView& v : views) {
        const auto& p = values.placements[v.material];
        const bool hasUVs = v.span->hasUVSet && v.span->uvCount > 0;
        for (std::uint32_t face = 0; face < v.span->faceCount; ++face) {
            const std::uint32_t* uvIndices = v.block->faceUVs(*v.span, face);
            // A face without texture coordinates gets 0.5 for both at every corner, so the section
            // keeps its 24 bytes per face.
            const bool faceUVs = hasUVs && uvIndices[0] != GeometryBlock::NO_INDEX;
            std::uint8_t* at = out.take(24);
            for (int corner = 0; corner < 3; ++corner) {
                float u = 0.5f, w = 0.5f;
                if (faceUVs) {
                    const double* t = v.block->uv(*v.span, uvIndices[corner]);
                    // With offset 1 and scale 0.5 a u of 1.5 becomes 0.25. The v axis is turned
                    // round by the minus sign, in step with the 1 - v of the regions below: a v of
                    // 0.25 becomes -0.25, which under repetition is the same place as 0.75.
                    u = static_cast<float>((t[0] - p.offsetU) * p.scaleU);
                    w = static_cast<float>(-((t[1] - p.offsetV) * p.scaleV));
                }
                putValue(at + 8 * corner, u);
                putValue(at + 8 * corner + 4, w);
            }
        }
    }
    for (const EntryView& v : views) {
        const std::array<std::uint8_t, 4>& rgba = values.colors[v.material];
        for (std::uint32_t corner = 0; corner < 3 * v.span->faceCount; ++corner)
            std::memcpy(out.take(4), rgba.data(), 4);
    }
    for (const EntryView& v : views) {
        const auto& p = values.placements[v.material];
        // Lower bounds are rounded up and upper ones down, so the region does not reach beyond its
        // placement. For u from 0.25 to 0.5 this gives 16384 and 32767. Turning v round swaps its
        // bounds: v from 0 to 0.25 gives 49152 and 65535.
        const std::uint16_t regionBounds[4] = {
            regionValue(std::ceil(p.uMin * 65535.0)), regionValue(std::ceil((1.0 - p.vMax) * 65535.0)),
            regionValue(std::floor(p.uMax * 65535.0)), regionValue(std::floor((1.0 - p.vMin) * 65535.0))};
        for (std::uint32_t corner = 0; corner < 3 * v.span->faceCount; ++corner)
            std::memcpy(out.take(8), regionBounds, 8);
    }
    for (const auto& [id, elements] : features)
        putValue(out.take(8), id);
    // Each range begins one after the last face of the feature before it, so the ends 3 and 5 give
    // 0 to 3 and 4 to 5.
    std::uint64_t nextFirst = 0;
    for (std::size_t i = 0; i < features.size(); ++i) {
        std::uint8_t* at = out.take(8);
        putValue(at, static_cast<std::uint32_t>(nextFirst));
        putValue(at + 4, static_cast<std::uint32_t>(l.lastFaceOfFeature[i]));
        nextFirst = l.lastFaceOfFeature[i] + 1;
    }
    // Sends the final, partly filled run, which nothing else would do.
    out.flush();
}

// Makes the whole buffer in memory, with the size reserved from the layout so that it does not
// grow in steps.
std::vector<std::uint8_t> I3sMesh::buildGeometryBuffer(const AtlasPlacements& placements) {
    VectorSink sink;
    sink.bytes.reserve(computeLayout().bufferSize());
    fillGeometryBuffer(*outputValues(placements), sink);
    // A member of a local object is not moved on its own when returned; without the move the whole
    // buffer would be copied.
    return std::move(sink.bytes);
}

// Needs the owner for the folder and the boxes. The report is gathered only when the writer wants
// reports, as it takes another walk over all entries.
void I3sMesh::writeGeometry(Writer& writer, const AtlasPlacements& placements) {
    const std::wstring path = owner->getFolder() + L"geometries/0.bin";
    ReportList reports;
    if (writer.reportsEnabled()) {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        b->setString(L"Path", path.c_str());
        if (!initialShapes.empty()) {
            std::wstring text;
            for (const std::uint64_t index : initialShapes)
                text += (text.empty() ? L"" : L", ") + std::to_wstring(index);
            b->setString(L"Initial Shapes", text.c_str());
        }
        std::int32_t meshes = 0;
        for (const auto& [id, elements] : features)
            for (const auto& [elementId, entries] : elements)
                for (const Entry& e : entries)
                    meshes += e.block ? 1 : 0;
        b->setInt(L"Total Polygons", static_cast<std::int32_t>(computeLayout().faceCount));
        b->setInt(L"Total Meshes", meshes);
        reports.push_back({{}, mox::CT_GEOMETRY, shareAttributeMap(b->createAttributeMap())});
    }
    // The host's answers now; the buffer itself may be made later as a piece, while the mesh and
    // its blocks are still held (the writer is flushed before the tree goes).
    std::shared_ptr<const OutputValues> values = outputValues(placements);
    // The size is given ahead of the bytes, so the function must write exactly that many. It
    // shares ownership of the values but holds this mesh by plain pointer.
    writer.writeBuiltBinary(path, values->layout.bufferSize(),
                            [this, values](ByteSink& sink) { fillGeometryBuffer(*values, sink); }, true, reports);
    returnFreePages();
}

} // namespace i3s
