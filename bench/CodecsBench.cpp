// The OBJ codec: writing a large mesh, writing many small files, decoding many vertices. The
// texture codecs: decoding, encoding, the copy path, the lossless JPEG flip and DXT.

#include "Registration.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Init.h"
#include "mox/OutputCallbacks.h"
#include "moxx/ExtensionManager.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "obj/OBJDecoder.h"
#include "obj/OBJEncoder.h"
#include "testsupport/AcceptingCallbacks.h"
#include "textures/dxt/DxtEncoder.h"
#include "textures/gdal/GDALEncoder.h"
#include "textures/gdal/GDALTextureDecoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>

namespace {

// The library with the codec factories, started once for the program (another benchmark may
// have started it already).
struct Codecs {
    // Starts the library, registers the codec factories, then builds two option sets for the OBJ
    // encoder. Registration comes before the encoder info is requested, because the info is looked
    // up by the encoder's ID.
    Codecs() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        const mox::EncoderInfo* info = mox::createEncoderInfo(L"com.vorn.mox.codecs.OBJEncoder");
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> set(mox::AttributeMapBuilder::create());
        set->setBool(L"includeMaterials", false);
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requested(set->createAttributeMap());
        // Raw out-pointer that both validation calls fill. Each result goes straight into an
        // ObjectPtr member, which then owns it, so the second call can overwrite the variable
        // without losing the first map. The info object can be destroyed before the map is used.
        const mox::AttributeMap* validated = nullptr;
        info->createValidatedOptionsAndStates(requested.get(), &validated);
        info->destroy();
        options = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(validated);
        // Second option set, from the same builder: the output is split into files by start shape.
        set->setString(L"fileGranularity", L"START_SHAPE");
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> perShape(set->createAttributeMap());
        info = mox::createEncoderInfo(L"com.vorn.mox.codecs.OBJEncoder");
        info->createValidatedOptionsAndStates(perShape.get(), &validated);
        info->destroy();
        startShapeOptions = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(validated);
    }
    // Options for the two benchmarks that write one large mesh.
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> options;
    // Options for the benchmark that writes a thousand small shapes in one export.
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> startShapeOptions;
};

// The function-local static is constructed on the first call, and later calls just return it. The
// OBJ benchmarks call this before their timing loop, so the startup isn't measured. decodeTexture
// doesn't call it and relies on its callers having gone through encodedTexture first.
Codecs& codecsLibrary() {
    static Codecs library;
    return library;
}

// A grid of triangles: two per cell.
OBJInstance triangleGrid(std::size_t triangles) {
    // Integer division: an odd triangle count loses one triangle, and 0 or 1 gives a mesh with
    // vertices but no faces.
    const std::size_t cells = triangles / 2;
    std::size_t side = 1;
    // Finds the smallest square that holds the cells. 1000000 triangles are 500000 cells, which
    // gives side 708, since 707 * 707 = 499849 is too few. 12 triangles are 6 cells and give side
    // 3.
    while (side * side < cells)
        ++side;
    moxx::MeshBuilder mesh;
    std::vector<double> positions;
    // Both loops run to side inclusive, as a row of cells needs one more vertex than it has cells.
    // The order is row by row, so vertex (x, y) has index y * (side + 1) + x, which the faces
    // below depend on. The full square is filled even when the cells don't use up the last rows.
    for (std::size_t y = 0; y <= side; ++y)
        for (std::size_t x = 0; x <= side; ++x)
            positions.insert(positions.end(), {x * 0.37, 0.0, y * 0.41});
    mesh.addVertexCoords(positions);
    moxx::MaterialBuilder material;
    mesh.addMaterial(material.createShared());
    for (std::size_t c = 0; c < cells; ++c) {
        const auto x = static_cast<std::uint32_t>(c % side);
        const auto y = static_cast<std::uint32_t>(c / side);
        const auto row = static_cast<std::uint32_t>(side + 1);
        // Both triangles share the diagonal from (x, y) to (x + 1, y + 1) and wind the same way.
        // With side 3 a row has 4 vertices, so cell 4 is x = 1, y = 1 and gives the faces 5 6 10
        // and 5 10 9.
        for (const std::vector<std::uint32_t>& face :
             {std::vector<std::uint32_t>{y * row + x, y * row + x + 1, (y + 1) * row + x + 1},
              std::vector<std::uint32_t>{y * row + x, (y + 1) * row + x + 1, (y + 1) * row + x}}) {
            const std::size_t f = mesh.addFace();
            mesh.setFaceVertexIndices(f, face);
        }
    }
    moxx::GeometryBuilder geometry;
    geometry.addMesh(mesh.createSharedAndReset());
    // createShared is called a second time here, as the instance carries its own material list
    // beside the material set on the mesh.
    return OBJInstance{geometry.createSharedAndReset(), {material.createShared()}};
}

// Output callbacks that only count what they receive.
struct CountingOutput final : testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
    // Running total that is never reset, not even by open, so it covers all iterations of a
    // benchmark. That is what SetBytesProcessed expects.
    std::size_t characters = 0;
    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       mox::Status* status) override {
        *status = mox::STATUS_OK;
        // The same handle for every file is enough, because the other methods ignore it.
        return 1;
    }
    // Accepts binary data without counting it; the total is made of text alone.
    mox::Status write(std::uint64_t, const std::uint8_t*, std::size_t) override { return mox::STATUS_OK; }
    mox::Status writeString(std::uint64_t, const wchar_t* text) override {
        // Counts up to the terminating null, one per character. This equals the byte count as long
        // as the text is ASCII.
        characters += std::char_traits<wchar_t>::length(text);
        return mox::STATUS_OK;
    }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override { return mox::STATUS_OK; }
};

// The mesh is built once outside the loop. Creating the encoder is part of the measured time, as a
// new one is made for each iteration.
void BM_OBJWriteMillionTriangles(benchmark::State& state) {
    Codecs& library = codecsLibrary();
    const OBJInstance grid = triangleGrid(1000000);
    CountingOutput output;
    for (auto _ : state) {
        const auto encoder = moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.codecs.OBJEncoder",
                                                                               library.options.get(), &output);
        // The cast is to a reference, so an encoder of another type throws std::bad_cast instead
        // of giving a null pointer. The calls after it go in the order begin, write, end.
        auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
        obj.beginExport();
        obj.writeInstances(nullptr, {grid});
        obj.endExport();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(output.characters));
}
BENCHMARK(BM_OBJWriteMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same into a memory output, which takes the text as the bytes of its encoding.
void BM_OBJWriteMillionTrianglesIntoMemory(benchmark::State& state) {
    Codecs& library = codecsLibrary();
    const OBJInstance grid = triangleGrid(1000000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new memory output per iteration, so the text of earlier iterations doesn't pile up in
        // it. Its creation and destruction are timed too.
        mox::MemoryOutputCallbacks* memory =
            mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
        {
            const auto encoder = moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.codecs.OBJEncoder",
                                                                                   library.options.get(), memory);
            auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
            obj.beginExport();
            obj.writeInstances(nullptr, {grid});
            obj.endExport();
        }
        std::size_t size = 0;
        // Called for the size alone; the returned block pointer is dropped. The inner scope above
        // has already ended the encoder, which was given a pointer to this output, so the output
        // can be destroyed afterwards.
        memory->getBlock(0, &size);
        bytes += size;
        memory->destroy();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_OBJWriteMillionTrianglesIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Measures the cost per shape rather than per triangle: each shape has just 12 triangles, and one
// export writes 1000 of them.
void BM_OBJWriteThousandStartShapeFiles(benchmark::State& state) {
    Codecs& library = codecsLibrary();
    const OBJInstance small = triangleGrid(12);
    mox::MemoryOutputCallbacks* memory =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    for (auto _ : state) {
        const auto encoder = moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.codecs.OBJEncoder",
                                                                               library.startShapeOptions.get(), memory);
        auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
        obj.beginExport();
        for (int i = 0; i < 1000; ++i) {
            // Gives the shapes distinct names, "lot 0" to "lot 999". The string lives for one turn
            // of the loop, and so does the pointer passed to writeInstances.
            const std::wstring name = L"lot " + std::to_wstring(i);
            obj.writeInstances(&name, {small});
        }
        obj.endExport();
    }
    // Items are shapes, so the reported rate is shapes per second.
    state.SetItemsProcessed(state.iterations() * 1000);
    // The output is shared by the iterations and destroyed after the loop, when the last encoder
    // that points to it is gone.
    memory->destroy();
}
BENCHMARK(BM_OBJWriteThousandStartShapeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OBJDecodeMillionVertices(benchmark::State& state) {
    // Called for its startup effect; the options aren't needed for decoding.
    codecsLibrary();
    std::ostringstream text;
    const int side = 1000;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            text << "v " << x * 0.5 << " 0 " << y * 0.25 << "\n";
    // Steps two rows at a time, so quads cover every second strip: 500 strips of 999 quads.
    // Vertices thus outweigh faces in the file, while each vertex is still used.
    for (int y = 0; y + 1 < side; y += 2)
        for (int x = 0; x + 1 < side; ++x) {
            // OBJ indices start at 1, hence the + 1. The first quad is "f 1 2 1002 1001"; the last
            // one, at x = y = 998, has a = 998999 and reaches index 1000000, the last vertex.
            const int a = y * side + x + 1;
            text << "f " << a << " " << a + 1 << " " << a + side + 1 << " " << a + side << "\n";
        }
    const std::string obj = text.str();
    for (auto _ : state) {
        OBJDecoder decoder;
        // The stream copies the text, and this copy is inside the measured time.
        std::istringstream in(obj);
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, L"bench/grid.obj", nullptr, warnings);
        benchmark::DoNotOptimize(results);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * obj.size()));
}
BENCHMARK(BM_OBJDecodeMillionVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

// A texture of smooth gradients with some detail, as photographs of facades have.
std::shared_ptr<moxx::Texture> benchTexture(std::uint32_t side, moxx::Texture::PixelFormat format,
                                            const moxx::URIPtr& uri = nullptr) {
    const std::size_t bpp = moxx::Texture::getBytesPerPixel(format);
    // The side is widened to size_t first, so the product isn't computed in 32 bits. There is no
    // delete here: the buffer is handed on to createTexture.
    auto* data = new std::uint8_t[std::size_t{side} * side * bpp];
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x) {
            std::uint8_t* p = data + (y * side + x) * bpp;
            if (format == moxx::Texture::FLOAT32) {
                // A slope along x plus a pattern that repeats with x * y modulo 97. At x = 10, y =
                // 20 this is 2.5 + 200 % 97 = 8.5. The value is copied with memcpy because the
                // buffer is an array of bytes.
                const float v = static_cast<float>(x) * 0.25f + static_cast<float>((x * y) % 97);
                std::memcpy(p, &v, 4);
            } else {
                // Channels are offset by 40 from each other, and the small modulo term adds the
                // detail. At x = 10, y = 20, channel 1 gets 10 + 40 + 40 + 4 = 94. Sums above 255
                // wrap around, so the gradient restarts there. Nothing is random, so runs are
                // comparable.
                for (std::size_t c = 0; c < bpp; ++c)
                    p[c] = static_cast<std::uint8_t>((x + 2 * y + 40 * c + (x * y) % 7) & 0xff);
            }
        }
    moxx::TextureBuilder builder;
    return builder.createTexture(uri ? uri : moxx::URI::create(L"zip:/bench/texture.raw"), side, side, format, data);
}

// Output callbacks that keep the last written block.
struct KeepingOutput final : testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
    std::string bytes;
    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       mox::Status* status) override {
        *status = mox::STATUS_OK;
        // Clearing here, and not in close, keeps the bytes readable after the encoder has
        // finished. If several files are opened, the last one remains.
        bytes.clear();
        return 1;
    }
    mox::Status write(std::uint64_t, const std::uint8_t* data, std::size_t size) override {
        // Appends, since an encoder may deliver one file in several writes.
        bytes.append(reinterpret_cast<const char*>(data), size);
        return mox::STATUS_OK;
    }
    // Text is accepted but dropped, so an encoder that writes through this method leaves nothing
    // in bytes.
    mox::Status writeString(std::uint64_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override { return mox::STATUS_OK; }
};

using OptionsPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;

// Builds the map directly, without the validation that the OBJ options go through. The caller owns
// the result.
OptionsPtr textureOptions(bool flip) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    b->setString(L"textureName", L"bench");
    b->setBool(L"textureFlipH", flip);
    return OptionsPtr(b->createAttributeMap());
}

// Encodes one texture in memory and returns the file's bytes. The encoder is constructed directly
// instead of through the extension manager. It is declared after the options and the output it
// points to, so it is destroyed before them. The return copies the string, which counts towards
// the time in benchmarks that call this in their loop.
template <typename Encoder> std::string encodedTexture(const std::shared_ptr<moxx::Texture>& texture, bool flip) {
    codecsLibrary();
    KeepingOutput output;
    const OptionsPtr options = textureOptions(flip);
    Encoder encoder(L"bench", options.get(), &output);
    encoder.encode({texture});
    return output.bytes;
}

// The decoded texture of a file's bytes behind a "memory" URI with the extension.
std::shared_ptr<moxx::Texture> decodeTexture(const std::string& bytes, const wchar_t* extension) {
    const auto uri =
        moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), extension);
    textures::gdal::GDALTextureDecoder decoder;
    std::istringstream in(bytes);
    std::vector<std::shared_ptr<moxx::Content>> results;
    std::wstring warnings;
    decoder.decode(results, in, nullptr, uri->getWideString(), nullptr, warnings);
    return std::dynamic_pointer_cast<moxx::Texture>(results.at(0));
}

// The file is encoded once before the loop, so just decoding is timed, including the setup of the
// URI and stream in decodeTexture.
template <typename Encoder> void decode2048(benchmark::State& state, const wchar_t* extension) {
    const std::string file = encodedTexture<Encoder>(benchTexture(2048, moxx::Texture::RGB8), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeTexture(file, extension));
    // Counts decoded pixels, 2048 * 2048 * 3 = 12582912 bytes per iteration, not the compressed
    // file size. PNG and JPEG rates are therefore comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048 * 2048 * 3);
}

void BM_TextureDecodePNG2048(benchmark::State& state) {
    decode2048<GDAL::PNGEncoder>(state, L".png");
}
BENCHMARK(BM_TextureDecodePNG2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextureDecodeJPEG2048(benchmark::State& state) {
    decode2048<GDAL::JPGEncoder>(state, L".jpg");
}
BENCHMARK(BM_TextureDecodeJPEG2048)->Unit(benchmark::kMillisecond)->UseRealTime();

template <typename Encoder> void BM_TextureEncode2048(benchmark::State& state) {
    // The benchmark argument carries the pixel format as an integer; the label set below makes it
    // readable in the report.
    const auto format = static_cast<moxx::Texture::PixelFormat>(state.range(0));
    const auto texture = benchTexture(2048, format);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodedTexture<Encoder>(texture, false));
    state.SetLabel(moxx::Texture::getFormatAsNarrowString(format));
}
BENCHMARK_TEMPLATE(BM_TextureEncode2048, GDAL::PNGEncoder)
    ->Arg(moxx::Texture::RGB8)
    ->Arg(moxx::Texture::RGBA8)
    ->Arg(moxx::Texture::FLOAT32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_TextureEncode2048, GDAL::JPGEncoder)
    ->Arg(moxx::Texture::RGB8)
    ->Arg(moxx::Texture::RGBA8)
    ->Arg(moxx::Texture::FLOAT32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_TextureEncode2048, GDAL::TIFFEncoder)
    ->Arg(moxx::Texture::RGB8)
    ->Arg(moxx::Texture::RGBA8)
    ->Arg(moxx::Texture::FLOAT32)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A decoded PNG written again unchanged: the source's bytes are copied.
void BM_TextureCopySource2048(benchmark::State& state) {
    const std::string file = encodedTexture<GDAL::PNGEncoder>(benchTexture(2048, moxx::Texture::RGB8), false);
    const auto texture = decodeTexture(file, L".png");
    for (auto _ : state)
        benchmark::DoNotOptimize(encodedTexture<GDAL::PNGEncoder>(texture, true));
}
BENCHMARK(BM_TextureCopySource2048)->Unit(benchmark::kMillisecond)->UseRealTime();

// A decoded JPEG written in the other row order: flipped on its coefficients.
void BM_TextureLosslessFlip4096(benchmark::State& state) {
    const std::string file = encodedTexture<GDAL::JPGEncoder>(benchTexture(4096, moxx::Texture::RGB8), false);
    const auto texture = decodeTexture(file, L".jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(encodedTexture<GDAL::JPGEncoder>(texture, false));
}
BENCHMARK(BM_TextureLosslessFlip4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uses the RGBA8 format, so the input has four channels, and goes through the same helper and
// options as the other texture encoders.
void BM_TextureDxt1024(benchmark::State& state) {
    const auto texture = benchTexture(1024, moxx::Texture::RGBA8);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodedTexture<DxtEncoder>(texture, false));
}
BENCHMARK(BM_TextureDxt1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
