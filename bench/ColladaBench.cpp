// The COLLADA decoder on a document of about 80 MB: 10,000 placed geometries of 500 triangles
// each (the index lists make most of the text), with the texture-reference repair measured on
// its own.
//
// The COLLADA encoder: the 1,000 sample buildings of the buildings benchmark (the host's timing
// footprints and sample rule) through mox::generate into memory blocks, in bytes of COLLADA per
// second; and the document writer alone on 10^5 prepared instances of one quad each.

#include "Footprints.h"
#include "Registration.h"
#include "collada/ColladaDecoder.h"
#include "collada/TextureReferenceRepair.h"
#include "collada/encoder/ColladaEncoder.h"
#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/Content.h"
#include "moxx/ExtensionManager.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/MOXUtils.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Total geometry count. Both loops in buildDocument() run to this number, so every geometry g0 to
// g9999 is placed by exactly one node, and every url in a node has a target.
const int GEOMETRIES = 10000;
const int GRID = 17; // 17 x 17 vertices: 16 x 16 cells, of which the first 250 give 500 triangles

// Effects with a direct image reference, so that the repair has work to do.
std::string buildDocument() {
    // Appends the sections in the order in which later ones refer back to earlier ones: image,
    // effects, material, geometries, nodes. The ids written here are the link between them, so a
    // renamed id has to change in its references too, such as "wall", "#fx0", "#m" or "#scene".
    std::string d;
    // A starting capacity of 62,914,560 bytes, not a limit. It spares the many early regrowths; a
    // longer text still makes the string grow in the usual way.
    d.reserve(60u << 20);
    d += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
         "version=\"1.4.1\"><asset><created>2026-01-01T00:00:00Z</created><modified>2026-01-01T00:00:00Z</modified>"
         "<up_axis>Y_UP</up_axis></asset>\n<library_images><image id=\"wall\"><init_from>wall.png</init_from></image>"
         "</library_images>\n<library_effects>";
    // A hundred effects that each name the image id "wall" as their texture. The one material uses
    // fx0 alone; the other 99 are there as text to be searched and parsed.
    for (int e = 0; e < 100; ++e)
        d += "<effect id=\"fx" + std::to_string(e) +
             "\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse><texture texture=\"wall\" texcoord=\"UV\"/>"
             "</diffuse></lambert></technique></profile_COMMON></effect>\n";
    d += "</library_effects>\n<library_materials><material id=\"m\"><instance_effect url=\"#fx0\"/></material>"
         "</library_materials>\n<library_geometries>";
    // The coordinates and indices are turned into text once and pasted into every geometry. The
    // meshes are therefore equal and differ in their ids alone, and building the document stays
    // cheap next to decoding it.
    std::string positions, indices;
    for (int y = 0; y < GRID; ++y)
        for (int x = 0; x < GRID; ++x)
            positions += std::to_string(x) + " 0 " + std::to_string(y) + " ";
    // Cells are numbered row by row, 16 to a row. The last one, c = 249, lies at x = 9, y = 15,
    // and its largest index is 282, within the 289 vertices.
    for (int c = 0; c < 250; ++c) {
        const int x = c % (GRID - 1), y = c / (GRID - 1);
        // The corners of a cell: a and b on its own row, e and f on the next row, which starts
        // GRID indices later. For c = 17, x and y are both 1, so a = 18, b = 19, e = 35 and f =
        // 36.
        const int a = y * GRID + x, b = a + 1, e = a + GRID, f = e + 1;
        // Splits the cell along the diagonal a-f into triangles a b f and a f e. That makes six
        // indices a cell and 1,500 in all, which has to agree with the count of 500 written on the
        // triangles element.
        indices += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(f) + " " + std::to_string(a) +
                   " " + std::to_string(f) + " " + std::to_string(e) + " ";
    }
    const std::string count = std::to_string(GRID * GRID);
    for (int g = 0; g < GEOMETRIES; ++g) {
        const std::string id = "g" + std::to_string(g);
        // The suffixes p, a and v keep the ids of source, array and vertices apart within one
        // geometry. The array count is in single floats, 289 * 3 = 867, while the accessor counts
        // vertices, 289 with a stride of 3.
        d += "<geometry id=\"" + id + "\"><mesh><source id=\"" + id + "p\"><float_array id=\"" + id + "a\" count=\"" +
             std::to_string(GRID * GRID * 3) + "\">" + positions +
             "</float_array><technique_common><accessor source=\"#" + id + "a\" count=\"" + count +
             "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
             "type=\"float\"/></accessor></technique_common></source><vertices id=\"" +
             id + "v\"><input semantic=\"POSITION\" source=\"#" + id +
             "p\"/></vertices><triangles material=\"s\" "
             "count=\"500\"><input semantic=\"VERTEX\" source=\"#" +
             id + "v\" offset=\"0\"/><p>" + indices + "</p></triangles></mesh></geometry>\n";
    }
    d += "</library_geometries>\n<library_visual_scenes><visual_scene id=\"scene\">";
    // Places the geometries in rows of 100, using integer division for the row: g = 1234 is moved
    // to 34 0 12. The symbol "s" bound here is the material name on the triangles, which ties them
    // to material m.
    for (int g = 0; g < GEOMETRIES; ++g)
        d += "<node id=\"n" + std::to_string(g) + "\"><translate>" + std::to_string(g % 100) + " 0 " +
             std::to_string(g / 100) + "</translate><instance_geometry url=\"#g" + std::to_string(g) +
             "\"><bind_material><technique_common><instance_material symbol=\"s\" target=\"#m\"/></technique_common>"
             "</bind_material></instance_geometry></node>\n";
    d += "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>\n";
    return d;
}

const std::string& document() {
    // Built on the first call and kept until the program ends, so both decoder benchmarks read the
    // same text. They call document() ahead of their loops, which keeps the building out of the
    // measured time.
    static const std::string text = [] {
        mox::init(nullptr, 0, mox::LOG_NONE);
        return buildDocument();
    }();
    return text;
}

void BM_ColladaDecodeTenThousandGeometries(benchmark::State& state) {
    const std::string& text = document();
    // Decoder, stream and result list are new in each iteration, so nothing carries over. The
    // stream's copy of the text and the release of the results at the end of the body count
    // towards the measured time.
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
        // The shared text is const and has to stay as it was built, so each run repairs its own
        // copy. Copying happens with the clock stopped; freeing the copy happens after it was
        // started again and is measured.
        std::string copy = text;
        state.ResumeTiming();
        benchmark::DoNotOptimize(collada::repairTextureReferences(copy));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ColladaRepairTextureReferences)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

template <typename T> using Owned = moxx::MOXUtils::ObjectPtr<T>;

const wchar_t* const COLLADA_ENCODER = L"com.vorn.mox.codecs.ColladaEncoder";

// Sums the sizes of the blocks and ignores the pointers that getBlock returns. An output without
// blocks gives 0.
std::uint64_t blockBytes(const mox::MemoryOutputCallbacks& output) {
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < output.getNumBlocks(); ++i) {
        std::size_t size = 0;
        output.getBlock(i, &size);
        bytes += size;
    }
    return bytes;
}

// Asks for a single option, baseName, and lets the encoder's own info turn that into the validated
// set. The result is a raw pointer that the caller owns; both callers put it into an Owned at
// once.
const mox::AttributeMap* colladaOptions() {
    Owned<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setString(L"baseName", L"buildings");
    Owned<const mox::AttributeMap> requested(builder->createAttributeMap());
    Owned<const mox::EncoderInfo> info(mox::createEncoderInfo(COLLADA_ENCODER));
    const mox::AttributeMap* validated = nullptr;
    // The null test comes first, so an unknown encoder id ends in the exception and not in a call
    // through an empty pointer.
    if (!info || info->createValidatedOptionsAndStates(requested.get(), &validated) != mox::STATUS_OK)
        throw std::runtime_error("no options for the COLLADA encoder");
    return validated;
}

// The started library with the codecs, the sample rule in memory and its 1,000 initial shapes.
struct ColladaBuildings {
    // The steps depend on each other: the library is started before the factories are registered,
    // the rule is read before a URI is made from it, and the map exists before the shapes that
    // take it. The options come after the registration, since they look the encoder up by its id.
    ColladaBuildings() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        std::ifstream in(MOX_HOST_SAMPLES "/building.lbc", std::ios::binary);
        rule.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Takes the address and length of the rule's bytes, so the vector must be filled by now
        // and should not be changed afterwards.
        const auto uri = moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc");
        Owned<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
        // The key has to be spelled like the rule file name given to setAttributes below, because
        // that is how a shape's rule is found in the map.
        mapBuilder->addEntry(L"building.lbc", uri->getWideString().c_str(), 0);
        map = Owned<const mox::ResolveMap>(mapBuilder->createResolveMap());
        Owned<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
        noAttributes = Owned<const mox::AttributeMap>(attributes->createAttributeMap());
        Owned<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
        for (const host::Footprint& f : host::makeTimingFootprints(1000, 4711)) {
            builder->setGeometry(f.coords.data(), f.coords.size(), f.indices.data(), f.indices.size(),
                                 f.faceCounts.data(), f.faceCounts.size(), nullptr, 0);
            // The size before the push is the index of the new shape, so the first one is lot0 and
            // the last lot999.
            const std::wstring name = L"lot" + std::to_wstring(shapes.size());
            builder->setAttributes(L"building.lbc", L"Lot", static_cast<std::int32_t>(shapes.size()), name.c_str(),
                                   noAttributes.get(), map.get());
            // The shape is stored twice: owned keeps it alive, and shapes holds the plain pointer,
            // because generate takes an array of those. Pushing both in one step keeps their
            // indices equal.
            owned.emplace_back(builder->createInitialShapeAndReset());
            shapes.push_back(owned.back().get());
        }
        options = Owned<const mox::AttributeMap>(colladaOptions());
    }

    // Members are destroyed in reverse order, so the shapes go before the attributes, the map and
    // the rule bytes they were made with. Keep that order when adding a member.
    std::vector<std::uint8_t> rule;
    Owned<const mox::ResolveMap> map;
    Owned<const mox::AttributeMap> noAttributes;
    std::vector<Owned<const mox::InitialShape>> owned;
    std::vector<const mox::InitialShape*> shapes;
    Owned<const mox::AttributeMap> options;
};

ColladaBuildings& colladaBuildings() {
    // Built on first use and shared from then on. If the constructor throws, the instance does not
    // count as built and the next call tries again.
    static ColladaBuildings instance;
    return instance;
}

void BM_ColladaBuildingsInMemory(benchmark::State& state) {
    ColladaBuildings& b = colladaBuildings();
    // One cache serves all iterations of a run, so whatever the first leaves in it is there for
    // the later ones.
    Owned<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    // Encoders and options are parallel arrays: the entry at index 0 of one belongs to index 0 of
    // the other, and the count of 1 passed to generate covers both.
    const wchar_t* encoders[] = {COLLADA_ENCODER};
    const mox::AttributeMap* optionList[] = {b.options.get()};
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        // A new output for each iteration, so that blockBytes counts the blocks of this run and
        // not those of earlier ones.
        Owned<mox::MemoryOutputCallbacks> output(
            mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
        if (mox::generate(b.shapes.data(), b.shapes.size(), nullptr, encoders, 1, optionList, output.get(), cache.get(),
                          nullptr, nullptr) != mox::STATUS_OK)
            state.SkipWithError("generate failed");
        bytes += blockBytes(*output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["buildings/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * b.shapes.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ColladaBuildingsInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10^5 instances of one quad mesh each (distinct geometries, one shared material), written as one
// document: the geometry, node and index output of the writer.
void BM_ColladaWriterHundredThousandInstances(benchmark::State& state) {
    // Called for its side effects: it starts the library and registers the codecs, without which
    // createEncoder below could not find the encoder. The buildings themselves are not used here.
    colladaBuildings();
    moxx::MaterialBuilder materialBuilder;
    materialBuilder.setString(L"name", L"wall");
    const auto material = materialBuilder.createShared();
    InstanceGroup group;
    for (int i = 0; i < 100000; ++i) {
        moxx::MeshBuilder mesh;
        mesh.setName(L"quad");
        mesh.addMaterial(material);
        // Lays the quads out in 100 rows of 1,000. The division is done on integers before the
        // conversion, so i = 1234 gives x = 234 and z = 1, not 1.234.
        const double x = i % 1000, z = i / 1000;
        mesh.addVertexCoords({x, 0, z, x + 1, 0, z, x + 1, 0, z + 1, x, 0, z + 1});
        mesh.addNormalCoords({0, 1, 0});
        const std::size_t face = mesh.addFace();
        // Walking the corners as 0, 3, 2, 1 makes the face look up along +Y, in agreement with the
        // normal set above; 0, 1, 2, 3 would make it look down. All four corners share the single
        // normal at index 0.
        mesh.setFaceVertexIndices(face, {0, 3, 2, 1});
        mesh.setFaceNormalIndices(face, {0, 0, 0, 0});
        mesh.setFaceMaterialIndex(face, 0);
        moxx::GeometryBuilder geometry;
        geometry.addMesh(mesh.createSharedAndReset());
        // The position is already in the vertices, so the transformation is the identity and no
        // two geometries are equal, while every instance points to the same material.
        group.instances.push_back(ColladaInstance{
            geometry.createSharedAndReset(), {material}, moxx::EncodePreparator::IDENTITY, L"shape", -1, nullptr});
    }
    Owned<const mox::AttributeMap> options(colladaOptions());
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        Owned<mox::MemoryOutputCallbacks> output(
            mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
        const auto encoder =
            moxx::ExtensionManager::instance()->createEncoder(COLLADA_ENCODER, options.get(), output.get());
        // The steps below belong to the concrete class, hence the cast. It is made to a reference,
        // so an encoder of another type raises std::bad_cast.
        auto& collada = dynamic_cast<ColladaEncoder&>(*encoder);
        collada.beginExport();
        // Fills the state by hand between beginExport and writeDocument, so no shape is generated
        // or collected first. The group is copied because the next iteration needs it again, and
        // that copy is part of the measured time.
        collada.state()->groups = {group};
        collada.writeDocument(nullptr);
        bytes += blockBytes(*output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    // The factor repeats the bound of the loop that fills the group; change both together.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_ColladaWriterHundredThousandInstances)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
