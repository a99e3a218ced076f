#pragma once

// Hand-built shape buffer records for the reader, decoder and provider tests: little-endian
// field writers, material property bytes and a general multipatch record assembled from its
// parts (every offset computed here, independently of the record model).

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sbtest {

struct Bytes {
    std::string data;
    template <typename T> Bytes& put(T value) {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        data.append(raw, sizeof(T));
        return *this;
    }
    Bytes& i32(std::int32_t v) { return put(v); }
    Bytes& u32(std::uint32_t v) { return put(v); }
    Bytes& u16(std::uint16_t v) { return put(v); }
    Bytes& u8(std::uint8_t v) { return put(v); }
    Bytes& f64(double v) { return put(v); }
    Bytes& f32(float v) { return put(v); }
    Bytes& raw(const std::string& bytes) {
        data += bytes;
        return *this;
    }
};

inline std::string colorProperty(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Bytes().u8(1).u8(r).u8(g).u8(b).data;
}
inline std::string byteProperty(std::uint8_t code, std::uint8_t value) {
    return Bytes().u8(code).u8(value).data;
}
inline std::string sharedTextureProperty(std::int32_t material) {
    return Bytes().u8(5).i32(material).data;
}
inline std::string textureProperty(std::uint8_t bpp, std::uint16_t width, std::uint16_t height, std::uint32_t tcType,
                                   const std::string& data, std::uint32_t declaredSize) {
    return Bytes().u8(2).u8(bpp).u16(width).u16(height).u32(declaredSize).u32(tcType).raw(data).data;
}
inline std::string textureProperty(std::uint8_t bpp, std::uint16_t width, std::uint16_t height, std::uint32_t tcType,
                                   const std::string& data) {
    return textureProperty(bpp, width, height, tcType, data, static_cast<std::uint32_t>(data.size()));
}

// A general multipatch record (type word 0x80000036 unless changed) with Z values.
struct RecordLayout {
    std::uint32_t type = 0x80000036u;
    std::vector<std::int32_t> parts;
    std::vector<std::int32_t> partDesc;
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::int32_t> texParts;
    std::vector<float> texCoords; // u, v pairs
    std::vector<std::string> blocks;
    // The materialDataSize word before the blocks (written when any block has a texture).
    bool dataSizeWord = false;
    // Offsets to write instead of the computed ones.
    std::vector<std::int32_t> offsets;
};

inline std::string recordBytes(const RecordLayout& s) {
    Bytes b;
    b.u32(s.type);
    for (int i = 0; i < 4; ++i)
        b.f64(0.0);
    b.i32(static_cast<std::int32_t>(s.parts.size())).i32(static_cast<std::int32_t>(s.points.size()));
    for (auto p : s.parts)
        b.i32(p);
    for (auto d : s.partDesc)
        b.i32(d);
    for (const auto& p : s.points)
        b.f64(p[0]).f64(p[1]);
    b.f64(0).f64(0);
    for (const auto& p : s.points)
        b.f64(p[2]);
    b.i32(0); // numMs
    b.i32(0); // numIDs
    b.i32(static_cast<std::int32_t>(s.normals.size()));
    for (const auto& n : s.normals)
        b.f32(n[0]).f32(n[1]).f32(n[2]);
    b.i32(static_cast<std::int32_t>(s.texCoords.size() / 2));
    if (!s.texCoords.empty()) {
        b.i32(2);
        for (auto t : s.texParts)
            b.i32(t);
        for (auto t : s.texCoords)
            b.f32(t);
    }
    b.i32(static_cast<std::int32_t>(s.blocks.size()));
    if (!s.blocks.empty()) {
        b.i32(3);
        const std::int32_t lead = s.dataSizeWord ? 4 : 0;
        std::int32_t at = lead;
        std::vector<std::int32_t> offsets{at};
        for (const auto& block : s.blocks)
            offsets.push_back(at += static_cast<std::int32_t>(block.size()));
        for (auto o : s.offsets.empty() ? offsets : s.offsets)
            b.i32(o);
        if (s.dataSizeWord)
            b.i32(at - lead);
        for (const auto& block : s.blocks)
            b.raw(block);
    }
    return b.data;
}

} // namespace sbtest
