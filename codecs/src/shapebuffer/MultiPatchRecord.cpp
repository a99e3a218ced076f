/*
 * Reads a multipatch record from a stream into plain vectors and property objects, and writes the
 * same model back into a byte buffer. Reading runs front to back through counts, points, Z, M,
 * IDs, normals and texture coordinates, then jumps to each material block by its offset, where a
 * code byte picks the property class that parses the payload. Writing passes a position from call
 * to call, each returning where the next begins. Nothing on that path grows the buffer, so it must
 * first be sized from getByteSize(), and any change to the layout has to be made in both
 * getByteSize() and write().
 */
#include "shapebuffer/MultiPatchRecord.h"

#include "common/DecodeLimits.h"

#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace common::mpr {

// The bytes go out in the host's own order, so the little-endian layout relies on a little-endian
// host. memcpy also allows positions that are not aligned for T, which occur after one-byte
// properties.
template <typename T> std::size_t put(std::vector<std::uint8_t>& buffer, std::size_t position, T value) {
    std::memcpy(buffer.data() + position, &value, sizeof(T));
    return position + sizeof(T);
}
// The template body lives in this source file, so other files can link only against the types
// instantiated here. A new value type used elsewhere needs its own line.
template std::size_t put<std::int32_t>(std::vector<std::uint8_t>&, std::size_t, std::int32_t);
template std::size_t put<std::uint32_t>(std::vector<std::uint8_t>&, std::size_t, std::uint32_t);
template std::size_t put<double>(std::vector<std::uint8_t>&, std::size_t, double);

namespace {

template <typename T>
std::size_t putAll(std::vector<std::uint8_t>& buffer, std::size_t position, const std::vector<T>& values) {
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!values.empty())
        std::memcpy(buffer.data() + position, values.data(), values.size() * sizeof(T));
    return position + values.size() * sizeof(T);
}

std::size_t putBytes(std::vector<std::uint8_t>& buffer, std::size_t position, const std::uint8_t* bytes,
                     std::size_t size) {
    if (size > 0)
        std::memcpy(buffer.data() + position, bytes, size);
    return position + size;
}

// Null means the code is unknown. Its payload length is then unknown too, so MaterialBlock::read
// cannot find the next code and stops. The codes 7 and 8 end up here as well.
std::unique_ptr<MaterialProperty> createProperty(std::uint8_t code) {
    switch (code) {
    case COLOR: return std::make_unique<MaterialPropertyColor>();
    case TEXTURE: return std::make_unique<MaterialPropertyTexture>();
    case TRANSPARENCY: return std::make_unique<MaterialPropertyTransparency>();
    case SHININESS: return std::make_unique<MaterialPropertyShininess>();
    case SHARED_TEXTURE: return std::make_unique<MaterialPropertySharedTexture>();
    case CULL_BACK_FACES: return std::make_unique<MaterialPropertyCullBackFaces>();
    case EDGE_COLOR: return std::make_unique<MaterialPropertyEdgeColor>();
    case EDGE_WIDTH: return std::make_unique<MaterialPropertyEdgeWidth>();
    default: return nullptr;
    }
}

void readRGB(RecordReader& reader, std::array<std::uint8_t, 3>& rgb) {
    for (std::uint8_t& c : rgb)
        c = reader.readUInt8("colour");
}

std::size_t writeRGB(std::vector<std::uint8_t>& buffer, std::size_t position, const std::array<std::uint8_t, 3>& rgb) {
    return putBytes(buffer, position, rgb.data(), 3);
}

} // namespace

// Properties.

void MaterialProperty::apply(moxx::MaterialBuilder&) const {}

// The code byte goes first and the subclass adds the rest, so each getByteSize() counts one byte
// more than its payload: a colour is 1 + 3 = 4.
std::size_t MaterialProperty::write(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    buffer[position] = type;
    return writePayload(buffer, position + 1);
}

bool MaterialPropertyColor::read(RecordReader& reader, std::uint64_t) {
    readRGB(reader, rgb);
    return true;
}
// Maps 0..255 onto 0..1, so a byte of 51 becomes 0.2.
void MaterialPropertyColor::apply(moxx::MaterialBuilder& builder) const {
    builder.color_r(rgb[0] / 255.0);
    builder.color_g(rgb[1] / 255.0);
    builder.color_b(rgb[2] / 255.0);
}
std::size_t MaterialPropertyColor::writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    return writeRGB(buffer, position, rgb);
}

// The fixed part is 13 bytes (1 + 2 + 2 + 4 + 4), which with the code byte gives the 14 in
// getByteSize(). What follows depends on tcType and bpp.
bool MaterialPropertyTexture::read(RecordReader& reader, std::uint64_t blockEnd) {
    bpp = reader.readUInt8("texture bpp");
    width = reader.readUInt16("texture width");
    height = reader.readUInt16("texture height");
    size = reader.readUInt32("texture size");
    tcType = reader.readUInt32("texture tcType");
    const std::uint64_t here = reader.position();
    dataOffset = static_cast<std::uint32_t>(here);
    // A declared size beyond the block would make the next property codes out of texture bytes.
    const std::uint64_t room = blockEnd > here ? blockEnd - here : 0;
    // Tested before anything is skipped or allocated. With the data starting at 100 and the block
    // ending at 150, a size of 60 exceeds the room of 50 and the property is rejected.
    if (size > room)
        return false;
    alphaOffset = 0;
    // For these types the bytes are stepped over and data stays null. The reader still ends up
    // behind them, so the properties that follow can be read.
    if (tcType == 0 || tcType > 4) {
        reader.skip(size, "texture data");
        return true;
    }
    // In this case the last 4 of the declared bytes are the alpha offset, not image data. A
    // declared size of 1004 leaves 1000 image bytes in data, and the word after them goes to
    // alphaOffset.
    const bool withAlphaWord = tcType >= 3 && bpp == 4;
    if (withAlphaWord) {
        // size is unsigned, so subtracting 4 from a smaller value would wrap to almost 4 GiB and
        // defeat the check against the room in the block.
        if (size < 4)
            return false;
        size -= 4;
    }
    // size fits the block, and the block the stream, so this allocation is bounded by the input.
    std::shared_ptr<std::uint8_t[]> owned(new std::uint8_t[size > 0 ? size : 1]);
    // An empty image still gets a one-byte array, so data is non-null after this branch whatever
    // the size.
    reader.readBytes(owned.get(), size, "texture data");
    data = std::move(owned);
    // Without the extra word the offset is set to size, the end of the image bytes.
    alphaOffset = withAlphaWord ? reader.readUInt32("texture alpha offset") : size;
    return true;
}
std::size_t MaterialPropertyTexture::writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    buffer[position++] = bpp;
    std::memcpy(buffer.data() + position, &width, 2);
    std::memcpy(buffer.data() + position + 2, &height, 2);
    // The + 4 steps over width and height, which were copied without moving position.
    position = put(buffer, position + 4, size);
    position = put(buffer, position, tcType);
    return putBytes(buffer, position, data.get(), data ? size : 0);
}

bool MaterialPropertyTransparency::read(RecordReader& reader, std::uint64_t) {
    value = reader.readUInt8("transparency");
    return true;
}
// Turns percent transparent into opacity: 30 gives 0.7. Values above 100 are clamped, as they
// would otherwise make the opacity negative.
void MaterialPropertyTransparency::apply(moxx::MaterialBuilder& builder) const {
    builder.setFloat(L"opacity", 1.0 - std::min<int>(value, 100) / 100.0);
}
std::size_t MaterialPropertyTransparency::writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    buffer[position] = value;
    return position + 1;
}

bool MaterialPropertyShininess::read(RecordReader& reader, std::uint64_t) {
    value = reader.readUInt8("shininess");
    return true;
}
void MaterialPropertyShininess::apply(moxx::MaterialBuilder& builder) const {
    // 50 percent gives 64. The clamp keeps a byte above 100 from passing 128.
    const float shininess = static_cast<float>(std::min<int>(value, 100)) / 100.0f * 128.0f;
    builder.setFloat(L"shininess", shininess);
}
std::size_t MaterialPropertyShininess::writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    buffer[position] = value;
    return position + 1;
}

// There is no apply override, so the index is only stored and the inherited empty apply leaves the
// builder untouched.
bool MaterialPropertySharedTexture::read(RecordReader& reader, std::uint64_t) {
    materialIndex = reader.readInt32("shared texture index");
    return true;
}
std::size_t MaterialPropertySharedTexture::writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    return put(buffer, position, materialIndex);
}

// The property has no payload; its presence is the setting. The pointer carries the number 1 and
// not an address, so it must never be dereferenced or freed.
void MaterialPropertyCullBackFaces::apply(moxx::MaterialBuilder& builder) const {
    builder.setBlindData(L"/enc/cullFaceOverride", reinterpret_cast<void*>(std::uintptr_t{1}));
}

bool MaterialPropertyEdgeColor::read(RecordReader& reader, std::uint64_t) {
    readRGB(reader, rgb);
    return true;
}
std::size_t MaterialPropertyEdgeColor::writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    return writeRGB(buffer, position, rgb);
}

bool MaterialPropertyEdgeWidth::read(RecordReader& reader, std::uint64_t) {
    value = reader.readUInt8("edge width");
    return true;
}
std::size_t MaterialPropertyEdgeWidth::writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    buffer[position] = value;
    return position + 1;
}

// Blocks.

std::size_t MaterialBlock::getByteSize() const {
    std::size_t size = 0;
    for (const auto& p : properties)
        size += p->getByteSize();
    return size;
}

std::size_t MaterialBlock::write(std::vector<std::uint8_t>& buffer, std::size_t position) const {
    for (const auto& p : properties)
        position = p->write(buffer, position);
    return position;
}

void MaterialBlock::read(RecordReader& reader, std::uint64_t begin, std::uint64_t end) {
    // Seeking makes each block independent of where the previous one stopped, which may be well
    // before its end after an unknown code or at the property limit.
    reader.seek(begin, "material block");
    while (reader.position() < end && properties.size() < MAX_PROPERTIES_PER_BLOCK) {
        std::unique_ptr<MaterialProperty> property = createProperty(reader.readUInt8("material property type"));
        // Properties already collected stay in the block; only the rest is dropped.
        if (!property) {
            moxx::LogWarning("detected unknown material property type, ignoring remainder of material block");
            return;
        }
        // Only the texture's read returns false, hence the wording of the warning. The rejected
        // property is not added.
        if (!property->read(reader, end)) {
            moxx::LogWarning("detected malformed texture property, ignoring remainder of material block");
            return;
        }
        properties.push_back(std::move(property));
    }
}

bool MaterialBlock::hasTextureProperty() const {
    return std::any_of(properties.begin(), properties.end(), [](const auto& p) { return p->type == TEXTURE; });
}

// Records.

MultiPatchRecord::MultiPatchRecord(std::istream& stream) {
    RecordReader reader(stream);
    read(reader);
}

// numParts and numPoints must not be negative, because the casts to size_t would turn them into
// huge lengths. The vectors are sized here, and the caller then fills them in along with the
// material blocks and offsets.
MultiPatchRecord::MultiPatchRecord(std::int32_t numParts, std::int32_t numPoints, std::int32_t numNormals,
                                   std::int32_t numTex, std::int32_t texDim, std::int32_t numMaterials,
                                   std::int32_t texCompType)
    : numParts(numParts), numPoints(numPoints), numNormals(numNormals), numTex(numTex), texDim(texDim),
      numMaterials(numMaterials), texCompType(texCompType) {
    // The ranges start inverted, lows at the largest double and highs at its negative, so the
    // first finite value folded in with min and max replaces both ends. numeric_limits::min()
    // would not do for the highs, since it is the smallest positive normal value.
    const double largest = std::numeric_limits<double>::max();
    box = {largest, largest, -largest, -largest};
    minZ = largest;
    maxZ = -largest;
    minM = largest;
    maxM = -largest;
    parts.assign(static_cast<std::size_t>(numParts), 0);
    partDesc.assign(static_cast<std::size_t>(numParts), PART_UNSET);
    points.assign(2 * static_cast<std::size_t>(numPoints), 0.0);
    pointsZ.assign(static_cast<std::size_t>(numPoints), 0.0);
    if (numNormals > 0)
        normals.assign(3 * static_cast<std::size_t>(numNormals), 0.0f);
    if (numTex > 0) {
        texParts.assign(static_cast<std::size_t>(numParts), 0);
        // A negative texDim counts as 0 here, so it cannot wrap to a huge length.
        texCoords.assign(static_cast<std::size_t>(numTex) * static_cast<std::size_t>(std::max(texDim, 0)), 0.0f);
    }
    if (numMaterials > 0) {
        // One offset more than there are materials: block i ends where entry i + 1 points, so the
        // last block needs a closing entry. The blocks themselves start out null, and sizing and
        // writing pass over null ones.
        materials.assign(static_cast<std::size_t>(numMaterials) + 1, 0);
        blocks.resize(static_cast<std::size_t>(numMaterials));
    }
    // Built unsigned because HAS_Z is the top bit. With Z alone the value is 0x80000036, negative
    // once stored as int32, and baseType() masks it back to 0x36, which is 54.
    std::uint32_t type = HAS_Z | static_cast<std::uint32_t>(GENERAL_MULTIPATCH);
    if (numNormals == numPoints)
        type |= HAS_NORMALS;
    if (numTex > 0)
        type |= HAS_TEXTURES;
    shapeType = static_cast<std::int32_t>(type);
}

void MultiPatchRecord::read(RecordReader& r) {
    shapeType = r.readInt32("shapeType");
    const std::int32_t base = baseType();
    const bool hasM = (static_cast<std::uint32_t>(shapeType) & HAS_M) != 0;
    for (double& b : box)
        b = r.readFloat64("box");
    numParts = r.readInt32("numParts");
    numPoints = r.readInt32("numPoints");
    // The second argument is what one element takes in the stream: 8 bytes for a part (an int32 in
    // parts and one in partDesc), 16 for a point's x and y. These checks must stay ahead of the
    // reads sized by the counts.
    r.requireCount(numParts, 8, "numParts");
    r.requireCount(numPoints, 16, "numPoints");
    r.readInt32s(parts, numParts, "parts");
    r.readInt32s(partDesc, numParts, "partDesc");
    r.readFloat64s(points, 2 * static_cast<std::int64_t>(numPoints), "points");
    if (hasZ()) {
        minZ = r.readFloat64("minZ");
        maxZ = r.readFloat64("maxZ");
        r.readFloat64s(pointsZ, numPoints, "pointsZ");
    }
    // For these two base types the M flag means one M value per point and no count in the stream.
    // Reading a count here would consume the first half of minM.
    if ((base == 31 || base == MULTIPATCH) && hasM)
        numMs = numPoints;
    else
        numMs = r.readInt32("numMs");
    r.requireCount(numMs, 8, "numMs");
    if (numMs > 0) {
        minM = r.readFloat64("minM");
        maxM = r.readFloat64("maxM");
        r.readFloat64s(Ms, numMs, "Ms");
    }
    // The remaining sections are read for base type 54 only. Other records keep zero counts and
    // empty vectors for them.
    if (base != GENERAL_MULTIPATCH)
        return;
    numIDs = r.readInt32("numIDs");
    r.readInt32s(IDs, numIDs, "numIDs");
    numNormals = r.readInt32("numNormals");
    r.requireCount(numNormals, 12, "numNormals");
    r.readFloat32s(normals, 3 * static_cast<std::int64_t>(numNormals), "normals");
    numTex = r.readInt32("numTex");
    // texDim is not known yet, so this can only ask for one 4-byte float per coordinate. The full
    // size is tested below.
    r.requireCount(numTex, 4, "numTex");
    if (numTex > 0) {
        texDim = r.readInt32("texDim");
        r.requireCount(texDim, 0, "texDim");
        r.readInt32s(texParts, numParts, "texParts");
        // A coordinate takes 4 * texDim bytes: with 80 bytes left and a texDim of 2, at most 10
        // fit. Testing texDim first keeps the divisor from being zero.
        if (texDim > 0 && static_cast<std::uint64_t>(numTex) > r.remaining() / (4 * static_cast<std::uint64_t>(texDim)))
            RecordReader::fail("texCoords exceed the data");
        r.readFloat32s(texCoords, static_cast<std::int64_t>(numTex) * texDim, "texCoords");
    }
    readMaterials(r);
}

void MultiPatchRecord::readMaterials(RecordReader& r) {
    numMaterials = r.readInt32("numMaterials");
    r.requireCount(numMaterials, 4, "numMaterials");
    if (numMaterials > MAX_SHAPEBUFFER_MATERIALS)
        RecordReader::fail("numMaterials " + std::to_string(numMaterials) + " passes the limit of " +
                           std::to_string(MAX_SHAPEBUFFER_MATERIALS));
    // No compression type or offsets follow a zero count, and write() leaves them out in the same
    // way.
    if (numMaterials == 0)
        return;
    texCompType = r.readInt32("texCompType");
    r.readInt32s(materials, static_cast<std::int64_t>(numMaterials) + 1, "materials");
    // Offsets count from here, directly after the offset table, so this must be taken before any
    // block seeks elsewhere.
    const std::uint64_t base = r.position();
    // Blocks may name overlapping ranges; each block copies its texture bytes, so together they
    // may read no more than the data area holds.
    const std::uint64_t area = r.length() - base;
    std::uint64_t read = 0;
    blocks.resize(static_cast<std::size_t>(numMaterials));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::int64_t from = materials[i];
        const std::int64_t to = materials[i + 1];
        // The sign and order tests come first, so to is known to be non-negative when it is cast
        // to unsigned. An empty range is treated like an invalid one.
        if (from == to || from < 0 || to < from || base + static_cast<std::uint64_t>(to) > r.length()) {
            moxx::LogWarning("Skipping invalid material block %1% from %2% in shape buffer.") % i % numMaterials;
            // The entry stays null instead of being removed, so later blocks keep the index of
            // their material.
            continue;
        }
        // With an area of 100 bytes, two blocks that both name 0 to 60 pass alone, but the total
        // reaches 120 at the second and the record is refused.
        read += static_cast<std::uint64_t>(to - from);
        if (read > area)
            RecordReader::fail("material block " + std::to_string(i) + " overlaps others: the blocks read pass the " +
                               std::to_string(area) + " bytes of material data");
        auto block = std::make_unique<MaterialBlock>();
        block->read(r, base + static_cast<std::uint64_t>(from), base + static_cast<std::uint64_t>(to));
        blocks[i] = std::move(block);
    }
}

bool MultiPatchRecord::hasTextureProperty() const {
    return std::any_of(blocks.begin(), blocks.end(), [](const auto& b) { return b && b->hasTextureProperty(); });
}

// Must match write() byte for byte. The 64 is shapeType 4, box 32, two counts 8, Z range 16 and
// the M count 4; the 24 per point is x, y and z; the 8 is the ID and normal counts. One part with
// three points and nothing else gives 64 + 8 + 72 + 8, plus 4 each for numTex and numMaterials:
// 160.
std::size_t MultiPatchRecord::getByteSize() const {
    const std::size_t P = parts.size();
    const std::size_t N = points.size() / 2;
    std::size_t size = 64 + 8 * P + 24 * N + 8;
    if (!Ms.empty())
        size += 16 + 8 * Ms.size();
    size += 4 * IDs.size();
    size += 4 * normals.size();
    size += 4;
    if (numTex > 0)
        size += 4 + 4 * texParts.size() + 4 * texCoords.size();
    size += 4;
    if (numMaterials > 0) {
        size += 4 + 4 * materials.size() + (hasTextureProperty() ? 4 : 0);
        for (const auto& b : blocks)
            if (b)
                size += b->getByteSize();
    }
    return size;
}

// The counts of parts, points, Ms, IDs and normals come from the vectors, not from the matching
// fields. numTex, texDim and numMaterials are written from the fields, so whoever fills the record
// must keep those in step with their vectors.
std::size_t MultiPatchRecord::write(std::vector<std::uint8_t>& buffer, std::size_t at) const {
    at = put(buffer, at, shapeType);
    for (const double b : box)
        at = put(buffer, at, b);
    at = put(buffer, at, static_cast<std::int32_t>(parts.size()));
    const std::size_t N = points.size() / 2;
    at = put(buffer, at, static_cast<std::int32_t>(N));
    at = putAll(buffer, at, parts);
    at = putAll(buffer, at, partDesc);
    at = putAll(buffer, at, points);
    at = put(buffer, at, minZ);
    at = put(buffer, at, maxZ);
    // A record read without Z values is written with z = 0.
    for (std::size_t i = 0; i < N; ++i)
        at = put(buffer, at, i < pointsZ.size() ? pointsZ[i] : 0.0);
    at = put(buffer, at, static_cast<std::int32_t>(Ms.size()));
    if (!Ms.empty()) {
        at = put(buffer, at, minM);
        at = put(buffer, at, maxM);
        at = putAll(buffer, at, Ms);
    }
    at = put(buffer, at, static_cast<std::int32_t>(IDs.size()));
    at = putAll(buffer, at, IDs);
    at = put(buffer, at, static_cast<std::int32_t>(normals.size() / 3));
    at = putAll(buffer, at, normals);
    at = put(buffer, at, numTex);
    if (numTex > 0) {
        at = put(buffer, at, texDim);
        at = putAll(buffer, at, texParts);
        at = putAll(buffer, at, texCoords);
    }
    at = put(buffer, at, numMaterials);
    if (numMaterials > 0) {
        at = put(buffer, at, texCompType);
        at = putAll(buffer, at, materials);
        // The same test decides in getByteSize() whether this word is counted. It holds the bytes
        // of the blocks without its own 4, so blocks of 20 and 4 bytes give 24.
        if (hasTextureProperty()) {
            std::size_t dataSize = 0;
            for (const auto& b : blocks)
                if (b)
                    dataSize += b->getByteSize();
            at = put(buffer, at, static_cast<std::int32_t>(dataSize));
        }
        // Blocks are packed back to back and null ones take no bytes. The offsets were written
        // above exactly as they stand in materials, so they must already describe this packing.
        for (const auto& b : blocks)
            if (b)
                at = b->write(buffer, at);
    }
    return at;
}

} // namespace common::mpr
