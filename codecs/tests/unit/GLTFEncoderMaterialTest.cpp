/*
 * Hands materials built in memory to the encoder's addMaterial and inspects the materials,
 * textures and images that appear in a glTF document; no document is written out. Helpers build
 * small textures with known bytes and set them as maps of a material. MaterialDocument then
 * translates the material and follows the resulting texture index back to the PNG bytes, which are
 * decoded and compared pixel by pixel. Materials added through one MaterialDocument gather in the
 * same document and buffer, so a test can also see whether an image is reused. The last test
 * switches to JSON output, where images are separate files and the buffer stays unused.
 */
#include "EncoderSupport.h"
#include "TextureSupport.h"

#include "gltf/GLTFEncoder.h"

#include "testsupport/OutsideChecker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using namespace codecstest;
using TexturePtr = std::shared_ptr<moxx::Texture>;
using AlphaMode = fx::gltf::Material::AlphaMode;

const wchar_t* const GLTF = L"com.vorn.mox.codecs.GLTFEncoder";

// An encoder started on its own, translating materials into one GLB document.
struct MaterialDocument {
    // The order of the members matters, because they are constructed from top to bottom and
    // destroyed in reverse. The library must run before the options and the encoder are made, and
    // must still run while they are destroyed.
    StartedCodecs started;
    // The encoder receives the address of this object and a raw pointer from options, so both are
    // declared before it and outlive it.
    RecordingOutput output;
    MapPtr options;
    GLTFEncoder encoder;
    fx::gltf::Document document;

    explicit MaterialDocument(const std::function<void(mox::AttributeMapBuilder&)>& set = {})
        : options(encoderOptions(GLTF, set)), encoder(GLTF, options.get(), &output) {
        // Comes before the first addMaterial, so a test can call add as soon as the object exists.
        encoder.beginExport();
    }

    // The returned reference points into the document's material vector. Another add may
    // reallocate that vector, so finish with the reference, or copy the values needed, before
    // adding again. A negative index from addMaterial would turn into a huge unsigned one, and
    // at() would throw.
    const fx::gltf::Material& add(const std::shared_ptr<moxx::Material>& material) {
        return document.materials.at(static_cast<std::size_t>(encoder.addMaterial(material, document)));
    }

    // The PNG bytes behind a texture index, each image checked to start at a multiple of 4.
    std::string png(std::int32_t texture) const {
        // Follows texture, source image, buffer view and bytes in turn. This works only for images
        // embedded in the document, since an image kept as a file has no buffer view to follow.
        const fx::gltf::Image& image = document.images.at(document.textures.at(texture).source);
        EXPECT_EQ(image.mimeType, "image/png");
        const fx::gltf::BufferView& view = document.bufferViews.at(image.bufferView);
        EXPECT_EQ(view.byteOffset % 4, 0u);
        const auto& data = document.buffers.at(0).data;
        return std::string(data.begin() + view.byteOffset, data.begin() + view.byteOffset + view.byteLength);
    }

    // pngcheck accepts the image, and our decoder reads back the expected size, format and pixels.
    void expectImage(std::int32_t texture, std::uint32_t w, std::uint32_t h, moxx::Texture::PixelFormat format,
                     const std::string& pixels) const {
        // The ASSERT checks below leave only this helper, not the calling test, which goes on with
        // its next statement. The trace names the texture index in the failure messages.
        SCOPED_TRACE(texture);
        // An index of -1 means that the material has no such texture; stopping here gives a plain
        // failure instead of an exception from at() in png.
        ASSERT_GE(texture, 0);
        const std::string bytes = png(texture);
        if (testsupport::haveProgram("pngcheck")) {
            testsupport::TempDir dir;
            // The stream is a temporary, destroyed at the end of this statement, so the file is
            // flushed and closed before pngcheck opens it.
            std::ofstream(dir.path() / "i.png", std::ios::binary) << bytes;
            EXPECT_EQ(testsupport::runCommand("pngcheck -q " + testsupport::shellQuote((dir.path() / "i.png").string()))
                          .exitCode,
                      0);
        } else {
            MOX_SKIP_WITHOUT_CHECKER("pngcheck not available");
        }
        const TexturePtr decoded = decodedTexture(bytes, L".png");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->getWidth(), w);
        EXPECT_EQ(decoded->getHeight(), h);
        EXPECT_EQ(decoded->getFormat(), format);
        // The string is built with the buffer's size, so zero bytes in the pixels take part in the
        // comparison and a buffer of the wrong length fails.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded->getBuffer()), decoded->getBufferSize()), pixels);
    }
};

// A literal passed as pixel ends at its first zero byte, so a pixel containing zeros needs a
// string built with an explicit length. Three bytes repeated 4 times give the 12 bytes of a 2 by 2
// RGB8 texture.
std::string repeat(const std::string& pixel, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += pixel;
    return out;
}

// The name becomes part of the URI, so two textures with equal pixels can still be told apart by
// it. The pixel string must hold w * h * channels bytes.
TexturePtr texture(std::uint32_t w, std::uint32_t h, moxx::Texture::PixelFormat format, const std::string& pixels,
                   const std::wstring& name) {
    return madeTexture(w, h, format, pixels, moxx::URI::create(L"zip:/made/" + name + L".raw"));
}

// Four RGB pixels, 12 bytes for 2 by 2. RGBA below has the same colours with alphas 11, 22, 33 and
// 44 (hex) put between them.
const std::string RGB = std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0", 12);
const std::string RGBA = std::string("\x10\x20\x30\x11\x40\x50\x60\x22\x70\x80\x90\x33\xa0\xb0\xc0\x44", 16);
// Sixteen grey pixels for 4 by 4, all different, so a moved pixel shows. The explicit length is
// essential: the first byte is zero, and without the length the string would be empty.
const std::string GREY16 = std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);

// A null texture leaves its key unset, which is how the tests express a missing map.
std::shared_ptr<moxx::Material> withMaps(const std::wstring& name, const TexturePtr& diffuse,
                                         const TexturePtr& opacity) {
    return material(name, [&](moxx::MaterialBuilder& b) {
        if (diffuse)
            b.setTexture(L"diffuseMap", diffuse, diffuse->getURI()->getWideString());
        if (opacity)
            b.setTexture(L"opacityMap", opacity, opacity->getURI()->getWideString());
    });
}

TEST(GLTFEncoderMaterial, BaseColourTexturesAreUsedAsTheyAreOrMergedWithTheOpacity) {
    MaterialDocument d;
    const TexturePtr rgb = texture(2, 2, moxx::Texture::RGB8, RGB, L"rgb");
    const TexturePtr rgba = texture(2, 2, moxx::Texture::RGBA8, RGBA, L"rgba");
    const TexturePtr uniform = texture(2, 2, moxx::Texture::RGB8, repeat("\x20\x40\x60", 4), L"uniform");
    const TexturePtr grey = texture(4, 4, moxx::Texture::GREY8, GREY16, L"grey");
    struct Case {
        const char* name;
        TexturePtr diffuse;
        TexturePtr opacity;
        std::uint32_t size;
        moxx::Texture::PixelFormat format;
        std::string pixels;
    };
    // Takes the first three of every four bytes: 10 20 30, then 40 50 60 and so on, skipping the
    // alphas.
    std::string rgbOnly;
    for (std::size_t p = 0; p < 4; ++p)
        rgbOnly += RGBA.substr(4 * p, 3);
    // The 2 by 2 diffuse map has to grow to the 4 by 4 size of the opacity map. As it has a single
    // colour, the expected pixels don't depend on how it is scaled: they run from 20 40 60 00 to
    // 20 40 60 ff.
    std::string uniformWithGrey;
    std::string whiteWithGrey;
    for (const char g : GREY16) {
        uniformWithGrey += std::string("\x20\x40\x60", 3) + g;
        whiteWithGrey += std::string("\xff\xff\xff", 3) + g;
    }
    const std::vector<Case> cases = {
        {"RGB8 alone: unchanged", rgb, nullptr, 2, moxx::Texture::RGB8, RGB},
        {"one RGBA8 as both maps: unchanged", rgba, rgba, 2, moxx::Texture::RGBA8, RGBA},
        {"RGBA8 alone: alpha dropped", rgba, nullptr, 2, moxx::Texture::RGB8, rgbOnly},
        {"RGB8 with a larger grey opacity", uniform, grey, 4, moxx::Texture::RGBA8, uniformWithGrey},
        {"opacity alone: white", nullptr, grey, 4, moxx::Texture::RGBA8, whiteWithGrey},
    };
    // The cases share one document, so later images are placed behind earlier ones and the offset
    // check in png applies to them too. The RGBA8 texture is used twice with different results,
    // with and without alpha, so the image made for one use must not be taken for the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fx::gltf::Material& m = d.add(withMaps(L"m", c.diffuse, c.opacity));
        d.expectImage(m.pbrMetallicRoughness.baseColorTexture.index, c.size, c.size, c.format, c.pixels);
        EXPECT_EQ(m.pbrMetallicRoughness.baseColorTexture.texCoord, 0);
    }
    const fx::gltf::Material& none = d.add(withMaps(L"plain", nullptr, nullptr));
    EXPECT_EQ(none.pbrMetallicRoughness.baseColorTexture.index, -1);
}

TEST(GLTFEncoderMaterial, FactorsAlphaModesAndTheOtherShader) {
    MaterialDocument d;
    struct Case {
        const char* mode;
        AlphaMode alpha;
        float cutoff;
    };
    // The mode is compared with its case: "Blend" is not "blend" and ends up as Mask. The cutoff
    // of 0.25 is passed on only for Mask; the other modes keep 0.5, the glTF default.
    for (const Case& c : {Case{"opaque", AlphaMode::Opaque, 0.5f}, Case{"blend", AlphaMode::Blend, 0.5f},
                          Case{"Blend", AlphaMode::Mask, 0.25f}, Case{"mask", AlphaMode::Mask, 0.25f}}) {
        SCOPED_TRACE(c.mode);
        const fx::gltf::Material& m = d.add(material(L"glass", [&](moxx::MaterialBuilder& b) {
            // The shader key itself: the builtin name refuses all but the three lower-case modes.
            b.setString(L"opacityMap.mode", std::wstring(c.mode, c.mode + std::strlen(c.mode)));
            b.setFloat(L"opacitymap.cutoff", 0.25);
            // These values and the opacity are exact in binary, so the factors can be compared
            // with plain equality. The opacity becomes the fourth component of the base colour.
            b.setFloatArray(L"diffuseColor", {0.5, 0.25, 0.125});
            b.setFloat(L"opacity", 0.75);
            // Metallic, roughness and emissive are set to values other than the expected ones, so
            // the checks below would notice if they were carried over.
            b.setFloat(L"metallic", 0.3);
            b.setFloat(L"roughness", 0.4);
            b.setFloatArray(L"emissiveColor", {1.0, 0.0, 0.0});
        }));
        EXPECT_EQ(m.alphaMode, c.alpha);
        EXPECT_EQ(m.alphaCutoff, c.cutoff);
        EXPECT_EQ(m.name, "glass");
        EXPECT_TRUE(m.doubleSided);
        EXPECT_EQ(m.pbrMetallicRoughness.baseColorFactor, (std::array<float, 4>{0.5f, 0.25f, 0.125f, 0.75f}));
        // Not the PBR shader: no metallic or emissive values.
        EXPECT_EQ(m.pbrMetallicRoughness.metallicFactor, 0.0f);
        EXPECT_EQ(m.pbrMetallicRoughness.roughnessFactor, 1.0f);
        EXPECT_EQ(m.emissiveFactor, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    }
}

// Unlike the materials above, this one names the PBR shader, which makes the metallic, roughness
// and emissive values count. Null maps are left unset.
std::shared_ptr<moxx::Material> pbr(const TexturePtr& metallic, const TexturePtr& roughness,
                                    const TexturePtr& occlusion) {
    return material(L"metal", [&](moxx::MaterialBuilder& b) {
        b.setString(L"shader", L"TownforgePBRShader");
        b.setFloat(L"metallic", 0.5);
        b.setFloat(L"roughness", 0.25);
        b.setFloatArray(L"emissiveColor", {0.0, 1.0, 0.0});
        for (const auto& [key, t] : {std::pair{L"metallicMap", metallic}, std::pair{L"roughnessMap", roughness},
                                     std::pair{L"occlusionMap", occlusion}})
            if (t)
                b.setTexture(key, t, t->getURI()->getWideString());
    });
}

// Red from the occlusion map, green from roughness, blue from metallic; a missing map gives 0.
std::string orm(const std::string& o, const std::string& r, const std::string& m, std::size_t n) {
    std::string out;
    // Appends a list of three chars, which keeps zero bytes. For orm(c, b, a, 16) in the test
    // below, the first pixel is 7f ff 00 and the last 7f 00 ff.
    for (std::size_t p = 0; p < n; ++p)
        out += {o.empty() ? '\0' : o[p], r.empty() ? '\0' : r[p], m.empty() ? '\0' : m[p]};
    return out;
}

TEST(GLTFEncoderMaterial, MetallicRoughnessAndOcclusionOfThePBRShader) {
    MaterialDocument d;
    const std::string a = GREY16;
    // The reverse of a, while c is constant, so swapped channels in a merged image would change
    // the pixels.
    const std::string b(GREY16.rbegin(), GREY16.rend());
    const std::string c = repeat("\x7f", 16);
    const TexturePtr metal = texture(4, 4, moxx::Texture::GREY8, a, L"metal");
    const TexturePtr rough = texture(4, 4, moxx::Texture::GREY8, b, L"rough");
    const TexturePtr occlusion = texture(4, 4, moxx::Texture::GREY8, c, L"occlusion");
    const TexturePtr smallOcclusion = texture(2, 2, moxx::Texture::GREY8, c.substr(0, 4), L"small");

    // One grey texture serves as both maps and is kept as a grey image: decoded grey has equal
    // channels, so roughness read from green and metallic read from blue both find the right
    // value.
    const fx::gltf::Material& shared = d.add(pbr(metal, metal, nullptr));
    EXPECT_EQ(shared.pbrMetallicRoughness.metallicFactor, 0.5f);
    EXPECT_EQ(shared.pbrMetallicRoughness.roughnessFactor, 0.25f);
    EXPECT_EQ(shared.emissiveFactor, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    d.expectImage(shared.pbrMetallicRoughness.metallicRoughnessTexture.index, 4, 4, moxx::Texture::GREY8, a);
    EXPECT_EQ(shared.occlusionTexture.index, -1);

    // All three maps have the same size, so they fit into one RGB image that both texture slots
    // refer to.
    const fx::gltf::Material& merged = d.add(pbr(metal, rough, occlusion));
    EXPECT_EQ(merged.occlusionTexture.index, merged.pbrMetallicRoughness.metallicRoughnessTexture.index);
    EXPECT_EQ(merged.occlusionTexture.strength, 1.0f);
    d.expectImage(merged.occlusionTexture.index, 4, 4, moxx::Texture::RGB8, orm(c, b, a, 16));

    // The occlusion map is 2 by 2 and the roughness map 4 by 4, so occlusion keeps its own grey
    // image. The merged image then has only green filled, starting with 00 ff 00.
    const fx::gltf::Material& apart = d.add(pbr(nullptr, rough, smallOcclusion));
    d.expectImage(apart.pbrMetallicRoughness.metallicRoughnessTexture.index, 4, 4, moxx::Texture::RGB8,
                  orm("", b, "", 16));
    d.expectImage(apart.occlusionTexture.index, 2, 2, moxx::Texture::GREY8, c.substr(0, 4));

    const fx::gltf::Material& bare = d.add(pbr(nullptr, nullptr, nullptr));
    EXPECT_EQ(bare.pbrMetallicRoughness.metallicRoughnessTexture.index, -1);
    EXPECT_EQ(bare.occlusionTexture.index, -1);
}

// One texture in two materials (each material holds its own texture object over the same pixels)
// is one image and one glTF texture in a document; another texture with equal pixels is not.
TEST(GLTFEncoderMaterial, TwoMaterialsWithEqualTexturesShareOneImage) {
    MaterialDocument d;
    const TexturePtr first = texture(2, 2, moxx::Texture::RGB8, RGB, L"same");
    const TexturePtr other = texture(2, 2, moxx::Texture::RGB8, RGB, L"other");
    const std::int32_t a = d.add(withMaps(L"a", first, nullptr)).pbrMetallicRoughness.baseColorTexture.index;
    const std::int32_t b = d.add(withMaps(L"b", first, nullptr)).pbrMetallicRoughness.baseColorTexture.index;
    EXPECT_EQ(a, b);
    EXPECT_EQ(d.document.images.size(), 1u);
    EXPECT_EQ(d.document.textures.size(), 1u);
    // The URI given here is the one that texture() makes from the name "same". Sharing therefore
    // reaches across kinds of map, not just across materials.
    const std::int32_t normal = d.add(material(L"n", [&](moxx::MaterialBuilder& m) {
                                     m.setTexture(L"normalMap", first, L"zip:/made/same.raw");
                                 })).normalTexture.index;
    EXPECT_EQ(normal, a);
    EXPECT_EQ(d.document.images.size(), 1u);
    EXPECT_NE(d.add(withMaps(L"c", other, nullptr)).pbrMetallicRoughness.baseColorTexture.index, a);
    EXPECT_EQ(d.document.images.size(), 2u);
}

// JSON output writes each image as a PNG file beside the document; one that exists and is to be
// skipped is still the image's file.
TEST(GLTFEncoderMaterial, JSONImagesAreFilesAndASkippedOneIsStillNamed) {
    // Declared before the document, so it already listens while the encoder is set up and is
    // destroyed after it.
    testsupport::CapturingLogHandler log;
    MaterialDocument d([](mox::AttributeMapBuilder& b) {
        b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
        b.setString(L"existingFiles", L"SKIP");
    });
    // Has to be set before add, because the image file is opened while the material is translated,
    // not when a document is written.
    d.output.openStatus = mox::STATUS_FILE_ALREADY_EXISTS;
    const TexturePtr rgb = texture(2, 2, moxx::Texture::RGB8, RGB, L"rgb");
    const std::int32_t t = d.add(withMaps(L"m", rgb, nullptr)).pbrMetallicRoughness.baseColorTexture.index;
    ASSERT_GE(t, 0);
    const fx::gltf::Image& image = d.document.images.at(d.document.textures.at(t).source);
    EXPECT_EQ(image.uri, "base_name_0.png");
    EXPECT_EQ(image.name, "base_name_0");
    EXPECT_TRUE(image.mimeType.empty());
    EXPECT_TRUE(d.document.buffers.empty());
    // The refused open is the only recorded call, yet the image above still carries the file's
    // name, so the document refers to the file that already exists.
    EXPECT_EQ(d.output.calls, std::vector<std::wstring>{L"open base_name_0.png 1"});
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.GLTFEncoder' : must not override, skipping write "
                            L"operation of 'base_name_0.png'."));
}

} // namespace
