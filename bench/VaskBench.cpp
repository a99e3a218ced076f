// Limited-error raster blobs of a 2048 x 2048 band: the first format through CntZImage, the
// second through its entry points, for 8-bit, 16-bit and float pixels at three maximum errors.
// Counters: input MB/s and the compression ratio (input bytes / blob bytes).
#include "vask/CntZImage.h"
#include "vask/v2/Vask2.h"
#include "vask/v2/Vask2Blob.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int EDGE = 2048;
// The second benchmark argument is an index into this array, so the run names show 0, 1 or 2 and
// not the error itself. Reordering the entries changes what those names mean.
constexpr double ERRORS[] = {0.0, 0.5, 0.1};

// The numbers are the first benchmark argument, cast back to this type, and have to stay 0 to 2 to
// match kindsAndErrors.
enum Kind { GREY8 = 0, GREY16 = 1, FLOAT32 = 2 };

// A smooth terrain with noise, in the value range of the kind.
std::vector<double> terrain(Kind kind) {
    const double scale = kind == GREY8 ? 255 : kind == GREY16 ? 65535 : 1800;
    // The fixed seed gives both formats the same raster for a kind, which makes their ratios
    // comparable.
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0, scale / 400);
    std::vector<double> values(static_cast<std::size_t>(EDGE) * EDGE);
    for (int r = 0; r < EDGE; ++r)
        for (int c = 0; c < EDGE; ++c) {
            // Without noise the values lie between 0.2 and 0.8 of the scale, about 51 to 204 for
            // 8-bit pixels.
            const double v = scale * (0.5 + 0.3 * std::sin(r / 157.0) * std::cos(c / 211.0)) + noise(random);
            // Integer kinds are clamped and rounded, and floats are narrowed, so the later casts
            // to the pixel type neither overflow nor lose anything.
            values[static_cast<std::size_t>(r) * EDGE + c] =
                kind == FLOAT32 ? static_cast<float>(v) : std::round(std::clamp(v, 0.0, scale));
        }
    return values;
}

std::size_t bytesPerPixel(Kind kind) {
    return kind == GREY8 ? 1 : kind == GREY16 ? 2 : 4;
}

// The blob size is that of one iteration and must not be zero. The input for 8-bit pixels is 2048
// * 2048 = 4,194,304 bytes, and MB stands for 10^6 bytes.
void report(benchmark::State& state, Kind kind, std::size_t blobBytes) {
    const double input = static_cast<double>(bytesPerPixel(kind)) * EDGE * EDGE;
    state.counters["MB/s"] = benchmark::Counter(input / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = input / static_cast<double>(blobBytes);
}

// The image stores floats for every kind, yet speed and ratio are counted with the kind's own
// pixel size, as for the second format.
void BM_VaskV1(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const double maxError = ERRORS[state.range(1)];
    const std::vector<double> values = terrain(kind);
    CntZImage image;
    image.resize(EDGE, EDGE);
    for (std::size_t k = 0; k < values.size(); ++k)
        image.getData()[k] = CntZ{1, static_cast<float>(values[k])};
    std::vector<unsigned char> blob;
    unsigned int bytes = 0;
    for (auto _ : state) {
        // The size has to be known before the buffer is allocated, so each timed round covers
        // sizing, allocation and writing. The extra bytes are room for the writer and do not enter
        // the ratio.
        bytes = image.computeNumBytesNeededToWrite(maxError, false);
        blob.assign(bytes + CntZImage::numExtraBytesToAllocate(), 0);
        // A separate pointer, because write takes its address and may move it.
        unsigned char* cursor = blob.data();
        benchmark::DoNotOptimize(image.write(&cursor, maxError, true, false));
    }
    report(state, kind, bytes);
}

void BM_VaskV2(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const double maxError = ERRORS[state.range(1)];
    const std::vector<double> values = terrain(kind);
    // Raw pixels in the layout of the kind; pixel 3 of a 16-bit band takes bytes 6 and 7.
    std::vector<std::uint8_t> data(values.size() * bytesPerPixel(kind));
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (kind == GREY8)
            data[k] = static_cast<std::uint8_t>(values[k]);
        else if (kind == GREY16) {
            const auto v = static_cast<std::uint16_t>(values[k]);
            // Copying the bytes avoids writing through a cast pointer into a buffer of bytes.
            std::memcpy(data.data() + 2 * k, &v, 2);
        } else {
            const auto v = static_cast<float>(values[k]);
            std::memcpy(data.data() + 4 * k, &v, 4);
        }
    }
    const std::uint32_t type = kind == GREY8 ? VaskNS::DT_BYTE : kind == GREY16 ? VaskNS::DT_USHORT : VaskNS::DT_FLOAT;
    std::vector<std::uint8_t> blob;
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        // The first call yields the size, which the second gets as the buffer's capacity; both are
        // timed.
        computeVask2BlobSize(data.data(), type, EDGE, EDGE, 1, nullptr, maxError, &bytes);
        blob.assign(bytes, 0);
        std::int32_t written = 0;
        benchmark::DoNotOptimize(
            encodeVask2Blob(data.data(), type, EDGE, EDGE, 1, nullptr, maxError, blob.data(), bytes, &written));
    }
    report(state, kind, bytes);
}

// Registers all nine pairs. The order {kind, error} has to match range(0) and range(1) in the
// benchmarks.
void kindsAndErrors(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "maxError"});
    for (int kind = 0; kind < 3; ++kind)
        for (int error = 0; error < 3; ++error)
            b->Args({kind, error});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_VaskV1)->Apply(kindsAndErrors);
BENCHMARK(BM_VaskV2)->Apply(kindsAndErrors);
