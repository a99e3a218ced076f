// The FBX decoder on a 10^5-polygon grid, as a 7.4 binary with compressed arrays and as ASCII;
// the FBX encoder on the buildings benchmark's 1,000 sample buildings into memory, binary and
// ASCII, in bytes per second with the callbacks' writes per MB.

#include "BuildingShapes.h"
#include "Registration.h"
#include "fbx/FBXDecoder.h"
#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/ResolveMap.h"
#include "moxx/Content.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/AcceptingCallbacks.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds one flat grid of quads, serialises it twice by hand, and times FBXDecoder on the
// resulting bytes; a second half times mox::generate with the FBX encoder. Both file writers take
// the same Grid and describe the same scene, a geometry with id 100 under a model with id 1 under
// the root, so the two decode timings are comparable. Inputs are built before the timing loops and
// kept in function statics. On the encoding side, CountingOutput holds the written streams in
// memory and supplies the byte and write totals from which encodeBuildings derives its counters.
constexpr int SIDE = 317; // 316 x 316 quads: just under 10^5 polygons

struct Grid {
    std::vector<double> vertices;
    std::vector<std::int32_t> indices;
};

Grid grid() {
    Grid g;
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x)
            g.vertices.insert(g.vertices.end(), {double(x), double(y), 0.0});
    for (int y = 0; y + 1 < SIDE; ++y)
        for (int x = 0; x + 1 < SIDE; ++x) {
            // Vertices are stored row by row, so v is the quad's lower corner and v + SIDE the
            // vertex one row up.
            const int v = y * SIDE + x;
            // FBX marks the last corner of a polygon by storing its index i as -i - 1. For the
            // first quad, v = 0 gives 0, 1, 318, -318, and -318 stands for vertex 317. Without the
            // negative value a reader could not tell where one polygon ends.
            g.indices.insert(g.indices.end(), {v, v + 1, v + SIDE + 1, -(v + SIDE) - 1});
        }
    return g;
}

std::string asciiFile(const Grid& g) {
    std::ostringstream out;
    // The text form states each array's length after the asterisk, so the counts must match the
    // values streamed below. Coordinates are whole numbers up to 316, which the stream's default
    // precision of six digits prints exactly.
    out << "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nObjects:  {\n"
        << "\tGeometry: 100, \"Geometry::grid\", \"Mesh\" {\n\t\tVertices: *" << g.vertices.size() << " {\n\t\t\ta: ";
    for (std::size_t i = 0; i < g.vertices.size(); ++i)
        out << (i ? "," : "") << g.vertices[i];
    out << "\n\t\t}\n\t\tPolygonVertexIndex: *" << g.indices.size() << " {\n\t\t\ta: ";
    for (std::size_t i = 0; i < g.indices.size(); ++i)
        out << (i ? "," : "") << g.indices[i];
    out << "\n\t\t}\n\t}\n\tModel: 1, \"Model::grid\", \"Mesh\" {\n\t}\n}\n"
        << "Connections:  {\n\tC: \"OO\",1,0\n\tC: \"OO\",100,1\n}\n";
    return out.str();
}

void put32(std::string& b, std::uint32_t v) {
    // Lowest byte first, as binary FBX stores its integers, whatever the host's byte order: 7400
    // is 0x1CE8 and becomes E8 1C 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>(v >> (8 * i)));
}

// A 7.4 record (32-bit header fields) with the given property bytes and children.
std::string record(const std::string& name, std::uint32_t count, const std::string& properties,
                   const std::string& children, std::size_t at) {
    std::string r;
    // The end offset counts from the start of the file, so the caller must pass in at the exact
    // position where the record will land. The first 13 is the header: three 32-bit fields and one
    // byte for the name's length. The second is the block of zeros that closes a list of children,
    // present only if there are any.
    const std::size_t end = at + 13 + name.size() + properties.size() + children.size() + (children.empty() ? 0 : 13);
    put32(r, static_cast<std::uint32_t>(end));
    put32(r, count);
    put32(r, static_cast<std::uint32_t>(properties.size()));
    r.push_back(static_cast<char>(name.size()));
    r += name + properties + children;
    if (!children.empty())
        r.append(13, '\0');
    return r;
}

// Layout of an array property: type letter, element count, encoding (1 for zlib), compressed size,
// then the data. The width must be the element size that the type letter implies, 8 for 'd' and 4
// for 'i'.
std::string compressedArray(char type, const void* data, std::size_t count, std::size_t width) {
    // compressBound gives the worst case for the buffer; compress then overwrites size with the
    // length really used, which is why the result is cut to size on return.
    uLongf size = compressBound(count * width);
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, static_cast<const Bytef*>(data), count * width);
    std::string p(1, type);
    put32(p, static_cast<std::uint32_t>(count));
    put32(p, 1);
    put32(p, static_cast<std::uint32_t>(size));
    return p + packed.substr(0, size);
}

// A 64-bit integer property, nine bytes in all: the type letter and the value, lowest byte first.
std::string longProperty(std::int64_t v) {
    std::string p(1, 'L');
    for (int i = 0; i < 8; ++i)
        p.push_back(static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i)));
    return p;
}

// The length goes in front and no terminator follows, so text with zero bytes inside, such as the
// object names in binaryFile, is kept whole.
std::string textProperty(const std::string& s) {
    std::string p(1, 'S');
    put32(p, static_cast<std::uint32_t>(s.size()));
    return p + s;
}

std::string binaryFile(const Grid& g) {
    // The explicit 23 is needed because the signature contains zero bytes, at the first of which
    // the string would otherwise end. With the four version bytes the first record starts at
    // offset 27.
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    put32(out, 7400);
    // In binary files the object's name comes first and its class second, separated by the bytes 0
    // and 1. The 14 counts 4 + 2 + 8 characters, and the 11 for the model 4 + 2 + 5.
    const std::string geometryProperties =
        longProperty(100) + textProperty(std::string("grid\0\x01Geometry", 14)) + textProperty("Mesh");
    const std::string modelProperties =
        longProperty(1) + textProperty(std::string("grid\0\x01Model", 11)) + textProperty("Mesh");
    // Offsets are absolute, so each record is laid out where it lands.
    std::size_t at = out.size();
    const std::size_t objectsStart = at;
    // Skips the header and the seven letters of "Objects", which has no properties, so its first
    // child starts at 27 + 20 = 47.
    std::size_t inner = objectsStart + 13 + 7;
    const std::size_t geometryStart = inner;
    // The geometry's children follow its header, the eight letters of its name and its properties.
    // This sum must agree with the order in which record() joins the parts, or the children's end
    // offsets point to the wrong places.
    std::size_t child = geometryStart + 13 + 8 + geometryProperties.size();
    const std::string vertices =
        record("Vertices", 1, compressedArray('d', g.vertices.data(), g.vertices.size(), 8), "", child);
    child += vertices.size();
    const std::string indices =
        record("PolygonVertexIndex", 1, compressedArray('i', g.indices.data(), g.indices.size(), 4), "", child);
    const std::string geometry = record("Geometry", 3, geometryProperties, vertices + indices, geometryStart);
    inner += geometry.size();
    const std::string model = record("Model", 3, modelProperties, "", inner);
    // Parents are assembled after their children because a record's end offset needs the
    // children's size, while the children need only the parent's start.
    const std::string objects = record("Objects", 0, "", geometry + model, objectsStart);
    out += objects;
    at = out.size();
    // A connection lists the child first and the parent second: model 1 goes under the root, id 0,
    // and geometry 100 under model 1.
    const std::string c1Props = textProperty("OO") + longProperty(1) + longProperty(0);
    const std::string c2Props = textProperty("OO") + longProperty(100) + longProperty(1);
    // 11 is the length of "Connections"; as with Objects, there are no properties to skip.
    const std::size_t c1At = at + 13 + 11;
    const std::string c1 = record("C", 3, c1Props, "", c1At);
    const std::string c2 = record("C", 3, c2Props, "", c1At + c1.size());
    out += record("Connections", 0, "", c1 + c2, at);
    // A block of 13 zeros ends the list of top-level records, just as it ends a list of children.
    out.append(13, '\0');
    return out;
}

// Start-up happens before the loop and is not timed. Inside it, copying the file into the stream
// and freeing the previous results are timed along with the decoding.
void decode(benchmark::State& state, const std::string& file) {
    // Another benchmark may have started the library already.
    static const bool started = (mox::init(nullptr, 0, mox::LOG_NONE), true);
    benchmark::DoNotOptimize(started);
    FBXDecoder decoder;
    for (auto _ : state) {
        std::istringstream in(file);
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, L"file:/bench/grid.fbx", nullptr, warnings);
        benchmark::DoNotOptimize(results);
    }
}

void BM_FBXDecodeCompressedBinaryGrid(benchmark::State& state) {
    // Static because the benchmark library may call this function several times while it settles
    // on an iteration count; the grid is then built and compressed just once.
    static const std::string file = binaryFile(grid());
    decode(state, file);
}
BENCHMARK(BM_FBXDecodeCompressedBinaryGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FBXDecodeAsciiGrid(benchmark::State& state) {
    static const std::string file = asciiFile(grid());
    decode(state, file);
}
BENCHMARK(BM_FBXDecodeAsciiGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

// Streams into memory, each with its position, counting the bytes and the write calls.
class CountingOutput final : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    // A handle is the stream's index plus one, so the first open returns 1 and handle - 1 indexes
    // both vectors, which grow together in open.
    std::vector<std::string> streams;
    std::vector<std::uint64_t> positions;
    std::uint64_t writes = 0;

    // Sums the final stream sizes, so bytes that were written, then overwritten after a seek,
    // count once.
    std::uint64_t bytes() const {
        std::uint64_t total = 0;
        for (const std::string& s : streams)
            total += s.size();
        return total;
    }
    bool supportsSeeking() const override { return true; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       mox::Status* status) override {
        streams.emplace_back();
        positions.push_back(0);
        *status = mox::STATUS_OK;
        return streams.size();
    }
    mox::Status write(std::uint64_t handle, const std::uint8_t* data, std::size_t size) override {
        ++writes;
        std::string& s = streams[handle - 1];
        std::uint64_t& at = positions[handle - 1];
        // Grows the stream only when the write passes its end. With 100 bytes held, four bytes
        // written at position 27 replace what is there, leave the size at 100 and move the
        // position to 31.
        if (s.size() < at + size)
            s.resize(at + size);
        std::copy(data, data + size, s.begin() + static_cast<std::ptrdiff_t>(at));
        at += size;
        return mox::STATUS_OK;
    }
    mox::Status writeString(std::uint64_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        std::uint64_t& at = positions[handle - 1];
        // Works in signed numbers so that offsets may be negative: in a stream of 100 bytes at
        // position 40, -10 gives 30 from the current position and 90 from the end. Seeking past
        // the end does not grow the stream; the next write fills the gap with zeros.
        at = static_cast<std::uint64_t>((origin == SO_BEGIN ? 0
                                         : origin == SO_CURRENT
                                             ? static_cast<std::int64_t>(at)
                                             : static_cast<std::int64_t>(streams[handle - 1].size())) +
                                        offset);
        return mox::STATUS_OK;
    }
    std::uint64_t tell(std::uint64_t handle, mox::Status* status) override {
        if (status != nullptr)
            *status = mox::STATUS_OK;
        return positions[handle - 1];
    }
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override { return mox::STATUS_OK; }
};

// The sample rule and the buildings benchmark's initial shapes, in the started library with the
// codecs (another benchmark may have started it already).
struct SampleBuildings {
    // The inner parentheses make this a comma expression, not two arguments: the library is
    // started first, then the rule's bytes are read and passed to shapes.
    SampleBuildings() : shapes((start(), readSampleRule())) {}
    static void start() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
    }
    static std::vector<std::uint8_t> readSampleRule() {
        std::ifstream in(MOX_HOST_SAMPLES "/building.lbc", std::ios::binary);
        // Stream buffer iterators take every byte as it is, where formatted extraction would skip
        // whitespace.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    benchsupport::RuleShapes shapes;
};

void encodeBuildings(benchmark::State& state, const wchar_t* fileType) {
    // One instance serves both the binary and the ASCII benchmark, built by whichever runs first.
    static SampleBuildings buildings;
    const wchar_t* const id = L"com.vorn.mox.codecs.FBXEncoder";
    Ptr<mox::AttributeMapBuilder> requested(mox::AttributeMapBuilder::create());
    requested->setString(L"fileType", fileType);
    Ptr<const mox::AttributeMap> requestedMap(requested->createAttributeMap());
    Ptr<const mox::EncoderInfo> info(mox::createEncoderInfo(id));
    const mox::AttributeMap* validated = nullptr;
    if (!info || info->createValidatedOptionsAndStates(requestedMap.get(), &validated) != mox::STATUS_OK) {
        state.SkipWithError("no FBX encoder");
        return;
    }
    // Takes over the validated map, keeping it alive for the whole loop, since optionList holds
    // only a bare pointer. Entry i of optionList belongs to entry i of encoders.
    Ptr<const mox::AttributeMap> options(validated);
    const wchar_t* encoders[] = {id};
    const mox::AttributeMap* optionList[] = {options.get()};
    // Created outside the loop, so every iteration is given the same cache and later ones can find
    // what earlier ones left there.
    Ptr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    std::uint64_t bytes = 0;
    std::uint64_t writes = 0;
    for (auto _ : state) {
        // A new output for each iteration keeps memory from piling up; its totals are added to the
        // sums before it goes.
        CountingOutput output;
        if (mox::generate(buildings.shapes.shapes.data(), buildings.shapes.shapes.size(), nullptr, encoders, 1,
                          optionList, &output, cache.get(), nullptr, nullptr) != mox::STATUS_OK)
            state.SkipWithError("generate failed");
        bytes += output.bytes();
        writes += output.writes;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // A megabyte here is 10^6 bytes: 50 writes for 2,000,000 bytes give 25. Both sums run over all
    // iterations, so the ratio does not depend on their number, and the test avoids dividing by
    // zero when nothing was written.
    state.counters["writes/MB"] = bytes > 0 ? static_cast<double>(writes) / (static_cast<double>(bytes) / 1e6) : 0.0;
}

void BM_FBXEncodeBuildingsBinary(benchmark::State& state) {
    encodeBuildings(state, L"BINARY");
}
BENCHMARK(BM_FBXEncodeBuildingsBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FBXEncodeBuildingsAscii(benchmark::State& state) {
    encodeBuildings(state, L"TEXT");
}
BENCHMARK(BM_FBXEncodeBuildingsAscii)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
