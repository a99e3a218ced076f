// The COLLADA decoder on a document of about 80 MB: 10,000 placed geometries of 500 triangles
// each (the index lists make most of the text), with the texture-reference repair measured on
// its own.

#include "collada/ColladaDecoder.h"
#include "collada/TextureReferenceRepair.h"
#include "mox/Init.h"
#include "moxx/Content.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

const int GEOMETRIES = 10000;
const int GRID = 17; // 17 x 17 vertices: 16 x 16 cells, of which the first 250 give 500 triangles

// Effects with a direct image reference, so that the repair has work to do.
std::string buildDocument() {
    std::string d;
    d.reserve(60u << 20);
    d += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
         "version=\"1.4.1\"><asset><created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z</modified>"
         "<up_axis>Y_UP</up_axis></asset>\n<library_images><image id=\"wall\"><init_from>wall.png</init_from></image>"
         "</library_images>\n<library_effects>";
    for (int e = 0; e < 100; ++e)
        d += "<effect id=\"fx" + std::to_string(e) +
             "\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse><texture texture=\"wall\" texcoord=\"UV\"/>"
             "</diffuse></lambert></technique></profile_COMMON></effect>\n";
    d += "</library_effects>\n<library_materials><material id=\"m\"><instance_effect url=\"#fx0\"/></material>"
         "</library_materials>\n<library_geometries>";
    std::string positions, indices;
    for (int y = 0; y < GRID; ++y)
        for (int x = 0; x < GRID; ++x)
            positions += std::to_string(x) + " 0 " + std::to_string(y) + " ";
    for (int c = 0; c < 250; ++c) {
        const int x = c % (GRID - 1), y = c / (GRID - 1);
        const int a = y * GRID + x, b = a + 1, e = a + GRID, f = e + 1;
        indices += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(f) + " " + std::to_string(a) +
                   " " + std::to_string(f) + " " + std::to_string(e) + " ";
    }
    const std::string count = std::to_string(GRID * GRID);
    for (int g = 0; g < GEOMETRIES; ++g) {
        const std::string id = "g" + std::to_string(g);
        d += "<geometry id=\"" + id + "\"><mesh><source id=\"" + id + "p\"><float_array id=\"" + id + "a\" count=\"" +
             std::to_string(GRID * GRID * 3) + "\">" + positions + "</float_array><technique_common><accessor source=\"#" +
             id + "a\" count=\"" + count +
             "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
             "type=\"float\"/></accessor></technique_common></source><vertices id=\"" +
             id + "v\"><input semantic=\"POSITION\" source=\"#" + id + "p\"/></vertices><triangles material=\"s\" "
             "count=\"500\"><input semantic=\"VERTEX\" source=\"#" +
             id + "v\" offset=\"0\"/><p>" + indices + "</p></triangles></mesh></geometry>\n";
    }
    d += "</library_geometries>\n<library_visual_scenes><visual_scene id=\"scene\">";
    for (int g = 0; g < GEOMETRIES; ++g)
        d += "<node id=\"n" + std::to_string(g) + "\"><translate>" + std::to_string(g % 100) + " 0 " +
             std::to_string(g / 100) + "</translate><instance_geometry url=\"#g" + std::to_string(g) +
             "\"><bind_material><technique_common><instance_material symbol=\"s\" target=\"#m\"/></technique_common>"
             "</bind_material></instance_geometry></node>\n";
    d += "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>\n";
    return d;
}

const std::string& document() {
    static const std::string text = [] {
        mox::init(nullptr, 0, mox::LOG_NONE);
        return buildDocument();
    }();
    return text;
}

void BM_ColladaDecodeTenThousandGeometries(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        ColladaDecoder decoder;
        std::istringstream in(text);
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, L"bench/city.dae", nullptr, warnings);
        benchmark::DoNotOptimize(results);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["documentMB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ColladaDecodeTenThousandGeometries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColladaRepairTextureReferences(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(collada::repairTextureReferences(copy));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ColladaRepairTextureReferences)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
