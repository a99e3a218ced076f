#pragma once

// The record model of shape buffers: one multipatch record with its material blocks, read from a
// stream, sized and written into a byte buffer. Little-endian, no padding; every position counts
// from the record's first byte.
//
// Key: P parts, N points, T texture coordinates of D values, K materials. Block i of the
// material data area spans B + materials[i] to B + materials[i + 1], B being the position after
// the offsets; with a texture property anywhere, a materialDataSize word precedes the blocks and
// every offset counts its 4 bytes.

#include "shapebuffer/RecordReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

namespace moxx {
class MaterialBuilder;
}

namespace common::mpr {

enum ShapeTypeFlags : std::uint32_t {
    HAS_Z = 0x80000000u,
    HAS_M = 0x40000000u,
    HAS_NORMALS = 0x08000000u,
    HAS_TEXTURES = 0x04000000u,
    HAS_MATERIALS = 0x01000000u,
};

enum BaseType : std::int32_t {
    POLYLINE_Z = 10,
    POLYGON_Z = 19,
    MULTIPATCH = 32,
    POINT = 52,
    MULTIPOINT = 53,
    GENERAL_MULTIPATCH = 54,
};

enum PartType : std::int32_t {
    TRIANGLE_STRIP = 0,
    TRIANGLE_FAN = 1,
    OUTER_RING = 2,
    INNER_RING = 3,
    FIRST_RING = 4,
    RING = 5,
    TRIANGLES = 6,
};

enum PropertyType : std::uint8_t {
    COLOR = 1,
    TEXTURE = 2,
    TRANSPARENCY = 3,
    SHININESS = 4,
    SHARED_TEXTURE = 5,
    CULL_BACK_FACES = 6,
    EDGE_COLOR = 9,
    EDGE_WIDTH = 10,
};

// The part descriptor marker of a part not yet started.
inline constexpr std::int32_t PART_UNSET = 0x7FFFFFFF;
// Properties read from one block at most.
inline constexpr std::size_t MAX_PROPERTIES_PER_BLOCK = 11;

// Writes value's little-endian bytes at position and returns the position after them.
template <typename T> std::size_t put(std::vector<std::uint8_t>& buffer, std::size_t position, T value);

class BufferObject {
public:
    virtual ~BufferObject() = default;
    virtual std::size_t getByteSize() const = 0;
    // Into a buffer already large enough; returns the position after the written bytes.
    virtual std::size_t write(std::vector<std::uint8_t>& buffer, std::size_t position) const = 0;
};

class MaterialProperty : public BufferObject {
public:
    explicit MaterialProperty(std::uint8_t type) : type(type) {}
    // Reads the payload after the code byte. False when the payload does not fit the block
    // ending at blockEnd: the block ends there.
    virtual bool read(RecordReader& reader, std::uint64_t blockEnd) = 0;
    virtual void apply(moxx::MaterialBuilder& builder) const;
    std::size_t write(std::vector<std::uint8_t>& buffer, std::size_t position) const override;

    const std::uint8_t type;

protected:
    virtual std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const = 0;
};

class MaterialPropertyColor : public MaterialProperty {
public:
    MaterialPropertyColor() : MaterialProperty(COLOR) {}
    std::size_t getByteSize() const override { return 4; }
    bool read(RecordReader& reader, std::uint64_t blockEnd) override;
    void apply(moxx::MaterialBuilder& builder) const override;
    std::array<std::uint8_t, 3> rgb{255, 255, 255};

protected:
    std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
};

class MaterialPropertyTexture : public MaterialProperty {
public:
    MaterialPropertyTexture() : MaterialProperty(TEXTURE) {}
    std::size_t getByteSize() const override { return 14 + static_cast<std::size_t>(size); }
    bool read(RecordReader& reader, std::uint64_t blockEnd) override;

    std::uint8_t bpp = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t tcType = 2;
    // size bytes; shared with the encoder's texture cache.
    std::shared_ptr<const std::uint8_t[]> data;
    std::uint32_t dataOffset = 0;
    // After reading: the image bytes without the alpha-offset word.
    std::uint32_t size = 0;
    std::uint32_t alphaOffset = 0;

protected:
    std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
};

class MaterialPropertyTransparency : public MaterialProperty {
public:
    MaterialPropertyTransparency() : MaterialProperty(TRANSPARENCY) {}
    std::size_t getByteSize() const override { return 2; }
    bool read(RecordReader& reader, std::uint64_t blockEnd) override;
    void apply(moxx::MaterialBuilder& builder) const override;
    // Percent, 0 opaque.
    std::uint8_t value = 0;

protected:
    std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
};

class MaterialPropertyShininess : public MaterialProperty {
public:
    MaterialPropertyShininess() : MaterialProperty(SHININESS) {}
    std::size_t getByteSize() const override { return 2; }
    bool read(RecordReader& reader, std::uint64_t blockEnd) override;
    void apply(moxx::MaterialBuilder& builder) const override;
    // Percent of the maximum shininess 128.
    std::uint8_t value = 1;

protected:
    std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
};

class MaterialPropertySharedTexture : public MaterialProperty {
public:
    MaterialPropertySharedTexture() : MaterialProperty(SHARED_TEXTURE) {}
    std::size_t getByteSize() const override { return 5; }
    bool read(RecordReader& reader, std::uint64_t blockEnd) override;
    std::int32_t materialIndex = -1;

protected:
    std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
};

class MaterialPropertyCullBackFaces : public MaterialProperty {
public:
    MaterialPropertyCullBackFaces() : MaterialProperty(CULL_BACK_FACES) {}
    std::size_t getByteSize() const override { return 1; }
    bool read(RecordReader&, std::uint64_t) override { return true; }
    void apply(moxx::MaterialBuilder& builder) const override;

protected:
    std::size_t writePayload(std::vector<std::uint8_t>&, std::size_t position) const override { return position; }
};

class MaterialPropertyEdgeColor : public MaterialProperty {
public:
    MaterialPropertyEdgeColor() : MaterialProperty(EDGE_COLOR) {}
    std::size_t getByteSize() const override { return 4; }
    bool read(RecordReader& reader, std::uint64_t blockEnd) override;
    std::array<std::uint8_t, 3> rgb{255, 255, 255};

protected:
    std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
};

class MaterialPropertyEdgeWidth : public MaterialProperty {
public:
    MaterialPropertyEdgeWidth() : MaterialProperty(EDGE_WIDTH) {}
    std::size_t getByteSize() const override { return 2; }
    bool read(RecordReader& reader, std::uint64_t blockEnd) override;
    std::uint8_t value = 0;

protected:
    std::size_t writePayload(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
};

class MaterialBlock : public BufferObject {
public:
    std::size_t getByteSize() const override;
    std::size_t write(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
    // The properties between the two stream positions: at most 11; an unknown code or a
    // malformed texture property ends the block with a warning.
    void read(RecordReader& reader, std::uint64_t begin, std::uint64_t end);
    bool hasTextureProperty() const;

    std::vector<std::unique_ptr<MaterialProperty>> properties;
};

class MultiPatchRecord : public BufferObject {
public:
    // Reads one record from the stream's current position (base types 54 and 32; the caller
    // checks the type).
    explicit MultiPatchRecord(std::istream& stream);
    // A record to fill for writing: Z always, normals flag when numNormals equals numPoints,
    // textures flag when numTex is above 0.
    MultiPatchRecord(std::int32_t numParts, std::int32_t numPoints, std::int32_t numNormals, std::int32_t numTex,
                     std::int32_t texDim, std::int32_t numMaterials, std::int32_t texCompType);

    std::size_t getByteSize() const override;
    std::size_t write(std::vector<std::uint8_t>& buffer, std::size_t position) const override;
    bool hasTextureProperty() const;
    std::int32_t baseType() const { return shapeType & 0xFF; }
    bool hasZ() const { return (static_cast<std::uint32_t>(shapeType) & HAS_Z) != 0; }

    std::int32_t shapeType = 0;
    std::array<double, 4> box{0, 0, 0, 0};
    std::int32_t numParts = 0;
    std::int32_t numPoints = 0;
    std::vector<std::int32_t> parts;
    std::vector<std::int32_t> partDesc;
    // x, y pairs.
    std::vector<double> points;
    double minZ = 0;
    double maxZ = 0;
    // Empty for a record read without Z values.
    std::vector<double> pointsZ;
    std::int32_t numMs = 0;
    double minM = 0;
    double maxM = 0;
    std::vector<double> Ms;
    std::int32_t numIDs = 0;
    std::vector<std::int32_t> IDs;
    std::int32_t numNormals = 0;
    std::vector<float> normals;
    std::int32_t numTex = 0;
    std::int32_t texDim = 0;
    std::vector<std::int32_t> texParts;
    std::vector<float> texCoords;
    std::int32_t numMaterials = 0;
    std::int32_t texCompType = 0;
    std::vector<std::int32_t> materials;
    // One entry per material; null for an invalid (empty) block.
    std::vector<std::unique_ptr<MaterialBlock>> blocks;

private:
    void read(RecordReader& reader);
    void readMaterials(RecordReader& reader);
};

} // namespace common::mpr
