/*
 * Checks how a node's mesh becomes its binary geometry buffer, and how the arena, block and
 * texture summary behind it keep their data exact. The mesh tests build a small layer with one
 * node, write its buffer or JSON and compare that with hand-computed offsets and values, some of
 * them read back by a separate Python reader. The arena tests write byte patterns, force pages out
 * or take the spill files, and read the patterns again. The block and summary tests run a fast
 * path beside a plain one and compare the results bit by bit. Two arena tests change TMPDIR for
 * the whole process and put it back at their end.
 */
#include "EncoderSupport.h"
#include "I3SSupport.h"
#include "I3STreeFixtures.h"

#include "i3s/CoordinateSystem.h"
#include "i3s/GeometryArena.h"
#include "i3s/GeometryBlock.h"
#include "i3s/I3sMesh.h"
#include "i3s/Layer.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "moxx/EncodePreparator.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <tuple>

namespace {

using namespace i3stest;
using codecstest::MeshSpec;

// A node of a layer holding a mesh of the given features (id, triangle count, with UVs).
struct NodeFixture {
    // Builds one mesh per feature, each with a single element whose id is ten times the feature
    // id, so feature 2 holds element 20. The member initialisers follow the declaration order: the
    // coordinate system takes the callbacks, the layer takes the coordinate system and the node
    // takes the layer's store.
    explicit NodeFixture(const std::vector<std::tuple<std::uint64_t, int, bool>>& features,
                         std::function<void(moxx::MaterialBuilder&)> set = {})
        : callbacks(), cs(&callbacks, true, L"32631", L"EPSG"), layer("L", 0, 2, &cs), node(&layer.getStore()) {
        material = codecstest::material(L"m", set);
        double x = 0;
        for (const auto& [id, count, uvs] : features) {
            inputs.push_back({id, {{{codecstest::mesh(triangles(count, x, uvs), material)}, {material}, id * 10}}});
            // Each triangle takes up two units along x, so the next feature starts clear of this
            // one: after a feature of 3 triangles x has moved on by 6.
            x += 2 * count;
        }
        // The set holds the initial shape indices, which come out in ascending order in the
        // geometry report as "0, 2" although they are given here as 2, 0.
        mesh = std::make_shared<i3s::I3sMesh>(inputs, std::set<std::uint64_t>{2, 0}, &cs);
        // One null report per feature: the attribute storage gets an entry for each feature id but
        // no report to read values from.
        std::vector<std::shared_ptr<moxx::Reports>> reports(inputs.size());
        storage = layer.getStore().getAttributeManager().createStorage(reports, mesh->getFeatureIds());
        // The page index ends up in the output path: the geometry of this node is written to
        // nodes/5/geometries/0.bin.
        node.pageIndex = 5;
        node.setContent(mesh, std::make_shared<i3s::MaterialDefinition>(inputs, false), storage);
    }

    // Declared first, so it is constructed before the other members and destroyed after them. Keep
    // callbacks, cs, layer and node in this order too, as each is built from the one before it.
    codecstest::Library library;
    struct NoCalls final : testsupport::AcceptingCallbacks<mox::Callbacks> {
    } callbacks;
    i3s::I3SCoordSys cs;
    i3s::Layer layer;
    i3s::TreeNode node;
    std::shared_ptr<moxx::Material> material;
    i3s::FeatureInputs inputs;
    std::shared_ptr<i3s::I3sMesh> mesh;
    std::shared_ptr<i3s::AttributeManager::AttributeStorage> storage;
};

// The buffer as Python's struct module reads it.
nlohmann::json decode(const std::vector<std::uint8_t>& buffer) {
    // The script walks the buffer with explicit little-endian formats, which have no padding: two
    // 32-bit counts, then one whole array per vertex attribute, then the feature ids and the face
    // ranges. It returns both the file length and the offset where reading stopped, so a test can
    // tell that nothing trails the last array.
    testsupport::TempDir dir;
    writeFile(dir.path() / "0.bin", buffer);
    const auto result =
        runPython(dir,
                  "import sys, struct, json\n"
                  "b = open(sys.argv[1], 'rb').read()\n"
                  "v, n = struct.unpack_from('<II', b, 0)\n"
                  "f = v // 3\n"
                  "def take(fmt, at, count):\n"
                  "    size = struct.calcsize('<' + fmt)\n"
                  "    return [list(struct.unpack_from('<' + fmt, b, at + i * size)) for i in range(count)]\n"
                  "o = 8\n"
                  "pos = take('3f', o, v); o += 12 * v\n"
                  "nor = take('3f', o, v); o += 12 * v\n"
                  "uv = take('2f', o, v); o += 8 * v\n"
                  "col = take('4B', o, v); o += 4 * v\n"
                  "reg = take('4H', o, v); o += 8 * v\n"
                  "ids = [x[0] for x in take('Q', o, n)]; o += 8 * n\n"
                  "ranges = take('2I', o, n); o += 8 * n\n"
                  "print(json.dumps({'size': len(b), 'end': o, 'vertices': v, 'features': n, "
                  "'position': pos, 'normal': nor, 'uv': uv, 'color': col, 'region': reg, "
                  "'id': ids, 'faceRange': ranges}))\n",
                  testsupport::shellQuote((dir.path() / "0.bin").string()));
    // A failed script is reported with its output first; the parse below then throws if that
    // output is not JSON, which ends the test.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return nlohmann::json::parse(result.output);
}

// The process's resident file-backed and shared bytes, -1 where /proc does not tell.
double sharedBytes() {
    // The fields of statm are counts of pages, so the third is multiplied by the page size. The
    // first two are scanned only to reach it. A missing file or a short read leaves the count of
    // fields below 3 and gives -1.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0, shared = 0;
    const int read = f != nullptr ? std::fscanf(f, "%lu %lu %lu", &size, &resident, &shared) : 0;
    if (f != nullptr)
        std::fclose(f);
    return read == 3 ? static_cast<double>(shared) * static_cast<double>(::sysconf(_SC_PAGESIZE)) : -1.0;
}

bool havePython() {
    return testsupport::haveProgram("python3");
}

// A vertex takes 12 + 12 + 8 + 4 + 8 = 44 bytes, so a triangle takes 132; a feature adds 8 bytes
// of id and 8 of face range, and the header is 8. One triangle of one feature is therefore 8 + 132
// + 16 = 156 bytes.
TEST(I3SGeometry, BufferLayoutHeaderAndFaceRanges) {
    if (!havePython())
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    NodeFixture one({{1, 1, false}});
    const nlohmann::json a = decode(one.mesh->buildGeometryBuffer({}));
    EXPECT_EQ(a["size"], 156);
    EXPECT_EQ(a["end"], 156);
    EXPECT_EQ(a["vertices"], 3);
    EXPECT_EQ(a["features"], 1);
    EXPECT_EQ(a["faceRange"], nlohmann::json::parse("[[0,0]]"));

    NodeFixture two({{4, 2, false}, {9, 3, false}});
    const nlohmann::json b = decode(two.mesh->buildGeometryBuffer({}));
    EXPECT_EQ(b["size"], 132 * 5 + 8 + 16 * 2);
    EXPECT_EQ(b["id"], nlohmann::json::parse("[4,9]"));
    // Face ranges include both ends and run on over the features: two triangles give 0 to 1, and
    // the next three give 2 to 4. The layout's list of last faces holds the same upper ends, and
    // lookups go by feature id, not by position.
    EXPECT_EQ(b["faceRange"], nlohmann::json::parse("[[0,1],[2,4]]"));
    EXPECT_EQ(two.mesh->computeLayout().lastFaceOfFeature, (std::vector<std::uint64_t>{1, 4}));
    EXPECT_EQ(two.mesh->getFaceRange(9), (std::array<std::uint32_t, 2>{2, 4}));
    EXPECT_EQ(two.mesh->getFaceRanges(), (std::vector<std::array<std::uint32_t, 2>>{{0, 1}, {2, 4}}));
}

TEST(I3SGeometry, VertexValuesRelativeToTheOrientedBoxCentre) {
    if (!havePython())
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    // Feature 1 comes without UVs and feature 2 with them, both on one material, so a single
    // buffer shows the two ways the uv array is filled: vertices 0 to 2 and vertices 3 to 5.
    NodeFixture f({{1, 1, false}, {2, 1, true}}, [](moxx::MaterialBuilder& b) {
        b.diffuseColor({1, 0.5, 0});
        b.opacity(0.5);
    });
    // After the material come the upper and lower bound in u (1 and 0), the same in v (0.75 and
    // 0.25), then scale and offset for u (0.5 and 0.2) and for v (0.25 and 0.1).
    common::TextureAtlas::TextureTransform placement{f.material, 1.0, 0.0, 0.75, 0.25, 0.5, 0.2, 0.25, 0.1};
    i3s::AtlasPlacements placements;
    placements.emplace(f.material, placement);
    const nlohmann::json g = decode(f.mesh->buildGeometryBuffer(placements));
    // The centre the buffer is relative to, converted as the positions are: (x, -z, y).
    const auto& c = f.node.getOrientedBox().center;
    const i3s::Vec3 origin{c.x, -c.z, c.y};
    // Source positions, with y up. The second triangle starts at x = 2 because the fixture moves
    // on by two units per triangle.
    const std::vector<std::array<double, 3>> corners = {{0, 1, 0}, {1, 1, 0}, {0, 1, -1},
                                                        {2, 1, 0}, {3, 1, 0}, {2, 1, -1}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& p = corners[i];
        // Stored positions are 32-bit floats relative to the box centre, hence a tolerance instead
        // of equality. The axes turn from (x, y, z) to (x, -z, y), which also takes the source
        // normal (0, 1, 0) to (0, 0, 1).
        EXPECT_NEAR(g["position"][i][0].get<double>(), p[0] - origin[0], 1e-6);
        EXPECT_NEAR(g["position"][i][1].get<double>(), -p[2] - origin[1], 1e-6);
        EXPECT_NEAR(g["position"][i][2].get<double>(), p[1] - origin[2], 1e-6);
        EXPECT_EQ(g["normal"][i], nlohmann::json::parse("[0.0,0.0,1.0]"));
        // Half a channel is 127.5 of 255: the diffuse part cuts it down to 127 while the opacity
        // rounds it to 128.
        EXPECT_EQ(g["color"][i], nlohmann::json::parse("[255,127,0,128]"));
        // u bounds 0 and 65535; v counted upwards from the bottom row.
        EXPECT_EQ(g["region"][i], nlohmann::json::parse("[0,16384,65535,49151]"));
    }
    // A mesh without UVs gets the constant 0.5, 0.5 for each vertex; the placement's scale and
    // offset are not applied to it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g["uv"][i], nlohmann::json::parse("[0.5,0.5]"));
    const double uvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        // With UVs the offset is taken off before scaling and v changes its sign: u = 1 gives (1 -
        // 0.2) * 0.5 = 0.4, and v = 1 gives -(1 - 0.1) * 0.25 = -0.225.
        EXPECT_NEAR(g["uv"][3 + i][0].get<double>(), (uvs[i][0] - 0.2) * 0.5, 1e-7);
        EXPECT_NEAR(g["uv"][3 + i][1].get<double>(), -((uvs[i][1] - 0.1) * 0.25), 1e-7);
    }
}

TEST(I3SGeometry, ColourBytesClampAndRoundHalfToEven) {
    codecstest::Library library;
    const struct {
        std::vector<double> diffuse;
        double opacity;
        std::array<std::uint8_t, 4> bytes;
    } cases[] = {
        {{1, 0.5, 0}, 0.5, {255, 127, 0, 128}},
        {{2, -1, std::nan("")}, 1.5, {255, 0, 0, 255}},
        {{0.999, 0.001, 0.5}, std::nan(""), {254, 0, 127, 0}},
        {{0, 0, 0}, 2.5 / 255, {0, 0, 0, 2}},
        {{0, 0, 0}, 3.5 / 255, {0, 0, 0, 4}},
    };
    for (const auto& c : cases) {
        const auto m = codecstest::material(L"m", [&](moxx::MaterialBuilder& b) {
            b.diffuseColor(c.diffuse);
            b.opacity(c.opacity);
        });
        EXPECT_EQ(i3s::colorBytes(*m), c.bytes);
    }
}

// Merging works by feature id, then by element id: an element known to both meshes gets the
// other's entries added to its own, and a feature known only to the other is taken over whole.
// Removal goes by element id and drops a feature once its last element is gone.
TEST(I3SGeometry, MergeAndElementRemoval) {
    NodeFixture f({{1, 2, false}, {2, 1, false}});
    NodeFixture other({{2, 3, false}, {7, 1, false}});
    f.mesh->merge(*other.mesh);
    EXPECT_EQ(f.mesh->getFeatureIds(), (std::vector<std::uint64_t>{1, 2, 7}));
    // Feature 2 existed: its element 20 collects the other's entries.
    EXPECT_EQ(f.mesh->features.at(2).at(20).size(), 2u);
    // The entries of feature 2 are added up, not replaced: 2 faces for feature 1, then 1 + 3 for
    // feature 2, then 1 for feature 7.
    EXPECT_EQ(f.mesh->computeLayout().faceCount, 2u + 1 + 3 + 1);
    EXPECT_FALSE(f.mesh->boundingBox.isModified());

    // A mesh without features takes over the other's as they are. The other mesh still holds its
    // own ids 2 and 7 here, so the first merge has not emptied it.
    i3s::I3sMesh empty({}, {}, &f.cs);
    empty.merge(*other.mesh);
    EXPECT_EQ(empty.getFeatureIds(), (std::vector<std::uint64_t>{2, 7}));

    // Removing the only element of feature 1 drops the feature and its attributes.
    EXPECT_EQ(f.layer.getStore().getAttributeManager().collectFeatureIds(*f.storage), (std::set<std::uint64_t>{1, 2}));
    // Element 10 belongs to feature 1. The storage was made for ids 1 and 2 before the merge, so
    // feature 7 does not show up in it and only 2 is left after the removal.
    f.mesh->removeElement(10);
    EXPECT_EQ(f.mesh->getFeatureIds(), (std::vector<std::uint64_t>{2, 7}));
    EXPECT_EQ(f.layer.getStore().getAttributeManager().collectFeatureIds(*f.storage), (std::set<std::uint64_t>{2}));
    // An element id that is not in the mesh changes nothing and raises no error.
    f.mesh->removeElement(999);
    EXPECT_EQ(f.mesh->getFeatureIds(), (std::vector<std::uint64_t>{2, 7}));
    const auto elements = f.mesh->getElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].elementId, 20u);
    // The estimate counts each merged entry as a feature of its own, with 16 bytes of id and range
    // each: 148 for the one triangle and 412 for the three, 560 in total.
    EXPECT_EQ(elements[0].sizeEstimate, (132u * 1 + 16) + (132u * 3 + 16));
}

TEST(I3SGeometry, AverageTexelSizeOfAQuad) {
    // A 2 x 2 quad mapped once: 2 world units per unit of u and of v.
    MeshSpec quad{L"q",
                  {0, 0, 0, 2, 0, 0, 2, 0, -2, 0, 0, -2},
                  {{0, 1, 2}, {0, 2, 3}},
                  {},
                  {},
                  {0, 0, 1, 0, 1, 1, 0, 1},
                  {{0, 1, 2}, {0, 2, 3}}};
    // The empty fixture only lends its coordinate system; the mesh to measure is built on its own,
    // without a node.
    NodeFixture f({});
    const auto m = codecstest::material(L"q");
    i3s::I3sMesh mesh({{1, {{{codecstest::mesh(quad, m)}, {m}, 0}}}}, {}, &f.cs);
    i3s::AtlasPlacements placements;
    // The bounds run from 0.25 to 0.75 in u and from 0 to 0.5 in v, so the texture covers half the
    // atlas in each direction, with scale 1 and offset 0 in both.
    placements.emplace(m, common::TextureAtlas::TextureTransform{m, 0.75, 0.25, 0.5, 0.0, 1, 0, 1, 0});
    // Half the atlas each way: 4 world units per atlas unit, over 512 texels.
    EXPECT_DOUBLE_EQ(mesh.averageTexelSize(placements, 512, 512), 4.0 / 512);
}

TEST(I3SGeometry, TheGeometryFileAndItsReport) {
    NodeFixture f({{1, 2, false}, {3, 1, false}});
    MemoryWriter writer;
    // Reports must be asked for on the writer before the geometry is written; the last writer of
    // this test leaves the flag alone and gets none.
    writer.reports = true;
    f.mesh->writeGeometry(writer, {});
    ASSERT_EQ(writer.paths(), (std::vector<std::wstring>{L"nodes/5/geometries/0.bin"}));
    EXPECT_TRUE(writer.files[0].compress);
    ASSERT_EQ(writer.files[0].reports.size(), 1u);
    const auto& report = writer.files[0].reports[0];
    EXPECT_EQ(report.contentType, mox::CT_GEOMETRY);
    EXPECT_EQ(std::wstring(report.attributes->getString(L"Path")), L"nodes/5/geometries/0.bin");
    // The shape indices are joined in ascending order. The polygon total counts the triangles of
    // both features, 2 + 1, and the mesh total counts one mesh per feature.
    EXPECT_EQ(std::wstring(report.attributes->getString(L"Initial Shapes")), L"0, 2");
    EXPECT_EQ(report.attributes->getInt(L"Total Polygons"), 3);
    EXPECT_EQ(report.attributes->getInt(L"Total Meshes"), 2);

    // Copies, here even a copy of a copy, give the same bytes but do not carry the initial shape
    // indices, so the report of a copied mesh has no such attribute at all.
    const i3s::I3sMesh copy(*f.mesh);
    i3s::I3sMesh copied(copy);
    MemoryWriter second;
    second.reports = true;
    copied.writeGeometry(second, {});
    EXPECT_EQ(second.files[0].reports[0].attributes->getType(L"Initial Shapes"), mox::Attributable::PT_UNDEFINED);
    EXPECT_EQ(second.files[0].bytes, writer.files[0].bytes);

    MemoryWriter quiet;
    f.mesh->writeGeometry(quiet, {});
    EXPECT_TRUE(quiet.files[0].reports.empty());
}

// Two triangles make 6 vertices, and each offset is the one before plus that array's size: 8 + 72
// = 80, + 72 = 152, + 48 = 200, + 24 = 224, + 48 = 272, and the face ranges follow 8 bytes after
// the ids at 280.
TEST(I3SGeometry, DescriptionAndSchemaDocuments) {
    NodeFixture f({{1, 2, false}});
    EXPECT_EQ(jsonOf([&](i3s::JsonWriter& json) {
                  json.StartObject();
                  f.mesh->writeGeometryDescription(json);
                  json.EndObject();
              }),
              "{\"type\":\"triangles\",\"topology\":\"PerAttributeArray\",\"vertexAttributes\":{"
              "\"position\":{\"byteOffset\":8,\"count\":6,\"valueType\":\"Float32\",\"valuesPerElement\":3},"
              "\"normal\":{\"byteOffset\":80,\"count\":6,\"valueType\":\"Float32\",\"valuesPerElement\":3},"
              "\"uv0\":{\"byteOffset\":152,\"count\":6,\"valueType\":\"Float32\",\"valuesPerElement\":2},"
              "\"color\":{\"byteOffset\":200,\"count\":6,\"valueType\":\"UInt8\",\"valuesPerElement\":4},"
              "\"region\":{\"byteOffset\":224,\"count\":6,\"valueType\":\"UInt16\",\"valuesPerElement\":4}},"
              "\"featureAttributes\":{\"id\":{\"byteOffset\":272,\"count\":1,\"valueType\":\"UInt64\","
              "\"valuesPerElement\":1},\"faceRange\":{\"byteOffset\":280,\"count\":1,\"valueType\":\"UInt32\","
              "\"valuesPerElement\":2}}}");
    EXPECT_EQ(
        jsonOf([](i3s::JsonWriter& json) { i3s::writeDefaultGeometrySchema(json); }),
        "{\"geometryType\":\"triangles\",\"topology\":\"PerAttributeArray\",\"header\":[{\"property\":"
        "\"vertexCount\",\"type\":\"UInt32\"},{\"property\":\"featureCount\",\"type\":\"UInt32\"}],\"ordering\":"
        "[\"position\",\"normal\",\"uv0\",\"color\",\"region\"],\"vertexAttributes\":{\"position\":{\"valueType\":"
        "\"Float32\",\"valuesPerElement\":3},\"normal\":{\"valueType\":\"Float32\",\"valuesPerElement\":3},"
        "\"uv0\":{\"valueType\":\"Float32\",\"valuesPerElement\":2},\"color\":{\"valueType\":\"UInt8\","
        "\"valuesPerElement\":4},\"region\":{\"valueType\":\"UInt16\",\"valuesPerElement\":4}},"
        "\"featureAttributeOrder\":[\"id\",\"faceRange\"],\"featureAttributes\":{\"id\":{\"valueType\":"
        "\"UInt64\",\"valuesPerElement\":1},\"faceRange\":{\"valueType\":\"UInt32\",\"valuesPerElement\":2}}}");
    EXPECT_EQ(jsonOf([](i3s::JsonWriter& json) {
                  json.StartObject();
                  // Entry 4 of the vertex schema is the region, which is called "region" in the
                  // schema above but "uvRegion" in a geometry buffer definition.
                  i3s::writeGeometryBufferAttribute(json, i3s::vertexSchema()[4], "per-vertex");
                  json.EndObject();
              }),
              "{\"uvRegion\":{\"type\":\"UInt16\",\"component\":4,\"binding\":\"per-vertex\"}}");
}

} // namespace

// Frozen geometry spills to an unnamed temporary file; without a usable temporary directory it
// stays in memory. Either way the bytes read back are the bytes written, stored through the
// pointer or handed to write (from the piece's start or its middle), across chunks, single large
// requests and drops of what is resident.
TEST(I3SGeometryArena, BytesSurviveSpillingAndDrops) {
    struct Case {
        const char* tmpdir;
        bool spills;
    };
    const char* before = std::getenv("TMPDIR");
    // The value is copied because setting the variable may overwrite or free the string that
    // getenv returned. Afterwards the old pointer is only compared with null, to choose between
    // restoring and unsetting.
    const std::string saved = before ? before : "";
    for (const Case& c : {Case{"/tmp", true}, Case{"/nonexistent/mox-arena-test", false}}) {
        SCOPED_TRACE(c.tmpdir);
        ::setenv("TMPDIR", c.tmpdir, 1);
        // Created after TMPDIR is set, and anew for each case, so that no chunk or file of the
        // case before is used again.
        i3s::GeometryArena arena;
        // Sizes crossing the 4 MiB chunk size, with one request larger than a chunk.
        const std::vector<std::size_t> sizes = {1000, 3u << 20, 2u << 20, 9u << 20, 5, 1u << 20};
        // The sizes count eight-byte values, not bytes: 3 << 20 of them take 24 MiB. Each value is
        // one more than the one before, across pieces too, so bytes that land in the wrong piece
        // show up as well as lost ones.
        std::vector<std::pair<std::uint64_t*, std::size_t>> pieces;
        std::uint64_t value = 0;
        for (const std::size_t size : sizes) {
            auto* p = static_cast<std::uint64_t*>(arena.allocate(size * 8));
            // Pieces alternate between the two ways of filling: the first, third and fifth are
            // stored through the pointer, the others are handed to write.
            if (pieces.size() % 2 == 0) {
                for (std::size_t i = 0; i < size; ++i)
                    p[i] = value++;
            } else {
                std::vector<std::uint64_t> values(size);
                for (std::uint64_t& v : values)
                    v = value++;
                // The second half goes first, so write gets a pointer into the middle of a piece
                // before its start was written.
                const std::size_t half = size / 2;
                arena.write(p + half, values.data() + half, (size - half) * 8);
                arena.write(p, values.data(), half * 8);
            }
            pieces.emplace_back(p, size);
            // Drops the pages in the middle of the sequence, right after the third piece: what was
            // stored by then must survive, and later pieces must still find usable room.
            if (size == (2u << 20))
                arena.dropAllResident();
        }
        arena.dropAllResident();
        value = 0;
        // Mismatches are counted and checked once, since an expectation for each of the more than
        // 15 million values would be slow and would flood the output on failure.
        std::size_t wrong = 0;
        for (const auto& [p, size] : pieces)
            for (std::size_t i = 0; i < size; ++i)
                wrong += p[i] != value++ ? 1 : 0;
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(arena.spilledBytes() > 0, c.spills);
        // By now value has counted through every value written, so value * 8 is the number of
        // bytes requested; the mapping may be larger because of room left over in chunks.
        EXPECT_GE(arena.mappedBytes(), value * 8);
    }
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// Workers freeze the blocks they prepared while the encoder's thread freezes its own: pieces
// allocated and written from several threads at once, each in one gathered write of lists and
// padding, read back as written, in the spill file and without one.
TEST(I3SGeometryArena, GatheredWritesFromSeveralThreadsKeepTheirBytes) {
    constexpr std::size_t THREADS = 6;
    constexpr std::size_t PIECES = 60;
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    for (const char* tmpdir : {"/tmp", "/nonexistent/mox-arena-test"}) {
        SCOPED_TRACE(tmpdir);
        ::setenv("TMPDIR", tmpdir, 1);
        i3s::GeometryArena arena;
        struct Written {
            const std::uint8_t* at;
            std::size_t size;
            std::uint8_t seed;
        };
        // Sized before the threads start and never resized: each thread appends only to its own
        // inner list, so no lock is needed around it.
        std::vector<std::vector<Written>> written(THREADS);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < THREADS; ++t)
            threads.emplace_back([&arena, &written, t] {
                for (std::size_t p = 0; p < PIECES; ++p) {
                    // Up to about 1.5 MiB a piece, so that chunks of 4 MiB fill while others write.
                    const std::size_t head = 1 + (p * 7919 + t * 104729) % (1u << 20);
                    const std::size_t tail = 3 + (p * 31 + t) % 500000;
                    // Byte i of a piece is seed + i modulo 256. The tail carries on where the head
                    // stopped, so the check below needs only the seed and the total length, not
                    // the place of the join.
                    const auto seed = static_cast<std::uint8_t>(t * PIECES + p);
                    std::vector<std::uint8_t> first(head), second(tail);
                    for (std::size_t i = 0; i < head; ++i)
                        first[i] = static_cast<std::uint8_t>(seed + i);
                    for (std::size_t i = 0; i < tail; ++i)
                        second[i] = static_cast<std::uint8_t>(seed + head + i);
                    static constexpr std::uint8_t NOTHING[1] = {};
                    // The empty entry in the middle must add nothing and must not end the list
                    // early; otherwise the tail would be missing or shifted.
                    const i3s::GeometryArena::Piece pieces[] = {
                        {first.data(), head}, {NOTHING, 0}, {second.data(), tail}};
                    auto* at = static_cast<std::uint8_t*>(arena.allocate(head + tail));
                    arena.write(at, pieces, 3);
                    // Only the arena's address is kept. The two source vectors die at the end of
                    // this turn, so write must have taken their bytes by the time it returns.
                    written[t].push_back({at, head + tail, seed});
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        // Runs after the joins, so no thread is still writing, and the comparison has to read the
        // bytes back instead of finding the pages still in memory.
        arena.dropAllResident();
        std::size_t wrong = 0;
        for (const std::vector<Written>& list : written)
            for (const Written& w : list)
                for (std::size_t i = 0; i < w.size; ++i)
                    wrong += w.at[i] != static_cast<std::uint8_t>(w.seed + i) ? 1 : 0;
        EXPECT_EQ(wrong, 0u);
    }
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// A worker still preparing when a cancelled request reaches finish may write after the spill
// files were taken: into room handed out before and after, its bytes still read back.
TEST(I3SGeometryArena, WritesAfterTheSpillFilesWereTakenKeepTheirBytes) {
    i3s::GeometryArena arena;
    // With 4 MiB chunks two pieces of 3 MiB cannot share one, so the second allocation cannot be
    // served from the room left by the first.
    constexpr std::size_t SIZE = std::size_t{3} << 20;
    std::vector<std::uint8_t> bytes(SIZE);
    for (std::size_t i = 0; i < SIZE; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    auto* before = static_cast<std::uint8_t*>(arena.allocate(SIZE));
    // The spilled count already rises when room is handed out, before anything is written. Without
    // a usable temporary directory the test stops here, as there would be no file to take.
    ASSERT_GT(arena.spilledBytes(), 0u);
    std::vector<std::shared_ptr<void>> holds = arena.takeSpillFiles();
    auto* after = static_cast<std::uint8_t*>(arena.allocate(SIZE));
    arena.write(before, bytes.data(), SIZE);
    arena.write(after, bytes.data(), SIZE);
    // Lets go of the taken files before the comparison, so the bytes must be readable through the
    // mapped addresses alone.
    holds.clear();
    EXPECT_EQ(std::memcmp(before, bytes.data(), SIZE), 0);
    EXPECT_EQ(std::memcmp(after, bytes.data(), SIZE), 0);
}

// The resident check: spilled pages read back stay mapped while they are fewer than the limit
// and are all dropped once they pass it.
TEST(I3SGeometryArena, ReadBackPagesAreDroppedOncePastTheLimit) {
    constexpr std::size_t MiB = std::size_t{1} << 20;
    i3s::GeometryArena arena;
    std::vector<std::uint8_t*> pieces;
    for (int i = 0; i < 12; ++i) {
        auto* p = static_cast<std::uint8_t*>(arena.allocate(4 * MiB));
        // The fill value starts at 1, so each page contributes to the sum below and a piece that
        // reads back as zeros would add nothing.
        std::memset(p, i + 1, 4 * MiB);
        pieces.push_back(p);
    }
    ASSERT_GT(arena.spilledBytes(), 0u);
    // Starts the measurement with nothing resident, so that the pages written above do not count
    // towards the first case.
    arena.dropAllResident();
    // Touches one byte in every 4096, enough to bring each page of the piece in. The sum is
    // returned and checked, which keeps the reads from being optimised away.
    const auto readBack = [&](std::size_t count) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t at = 0; at < 4 * MiB; at += 4096)
                sum += pieces[i][at];
        return sum;
    };
    struct Case {
        std::size_t pieces;
        bool dropped;
    };
    // Two pieces are 8 MiB, which stays under the limit, so almost nothing may fall. Twelve are 48
    // MiB, which passes it, so nearly the whole amount must go, not just the part above the limit.
    for (const Case& c : {Case{2, false}, Case{12, true}}) {
        SCOPED_TRACE(c.pieces);
        EXPECT_GT(readBack(c.pieces), 0u);
        const double before = sharedBytes();
        arena.dropResident();
        const double fallen = before - sharedBytes();
        ASSERT_GE(before, 0.0);
        if (c.dropped)
            EXPECT_GT(fallen, 40.0 * MiB);
        else
            EXPECT_LT(fallen, 4.0 * MiB);
        // Clears what the first case left resident, or it would be counted in the second.
        arena.dropAllResident();
    }
}

// A large node's walk over its blocks checks the resident pages as it reads: pieces walk side
// by side, and what each read back before its walk ended would add up.
TEST(I3SGeometryArena, ALargeNodesWalkDropsWhatItReadsBack) {
    constexpr double MiB = 1024.0 * 1024.0;
    constexpr std::uint64_t BLOCKS = 1500;
    constexpr int TRIANGLES = 900;
    LayerFixture f;
    const std::shared_ptr<i3s::GeometryArena>& arena = f.store().getGeometryArena();
    ASSERT_NE(arena, nullptr);
    // One source mesh feeds all the blocks. Each block still freezes its own copy into the arena,
    // so the data on disk grows with the number of blocks.
    const auto source = codecstest::mesh(triangles(TRIANGLES, 0, false), f.plain);
    i3s::FeatureInputs inputs;
    for (std::uint64_t id = 1; id <= BLOCKS; ++id) {
        auto block = std::make_shared<i3s::GeometryBlock>();
        block->append(*source, f.plain);
        // The block is frozen before a reference to its mesh 0 goes into the inputs, so the walk
        // reads spilled pages and not the block's growing lists.
        block->freeze(arena);
        inputs.push_back({id, {{{i3s::MeshRef(block, 0)}, {f.plain}, id * 10}}});
    }
    // The spilled data has to be well above the 64 MiB allowed at the end, or the test would pass
    // even if the walk dropped nothing.
    ASSERT_GT(static_cast<double>(arena->spilledBytes()), 96 * MiB);
    i3s::TreeNode node(&f.store());
    i3s::I3sMesh mesh(inputs, {0}, &f.cs);
    // This mesh does not go through setContent, so its owner is set by hand.
    mesh.owner = &node;
    arena->dropAllResident();
    const double before = sharedBytes();
    std::vector<double> coordinates;
    mesh.collectVertexCoordinates(coordinates);
    // Three corners of three coordinates per triangle: 1500 * 900 * 9 = 12,150,000 doubles. They
    // lie in ordinary heap memory, which the shared page count leaves out, so the growth measured
    // below comes from the arena's pages.
    EXPECT_EQ(coordinates.size(), BLOCKS * TRIANGLES * 9);
    const double grown = sharedBytes() - before;
    ASSERT_GE(before, 0.0);
    // The limit (32 MiB) and one check's blocks (about 16 MiB) at most, not all it walked.
    EXPECT_LT(grown, 64 * MiB);
}

// The spill files taken from an arena stay open until their holds go, and are closed once:
// neither the taking nor the arena's end closes a descriptor opened in between under the same
// number.
TEST(I3SGeometryArena, TakenSpillFilesAreClosedOnceWhenTheirHoldsGo) {
    auto arena = std::make_unique<i3s::GeometryArena>();
    // Asks for twice as many pieces as there are spill files, each too large to share a 4 MiB
    // chunk with another, so that every file is in use when they are taken.
    for (std::size_t i = 0; i < 2 * i3s::GeometryArena::SPILL_FILES; ++i)
        arena->allocate(std::size_t{3} << 20);
    ASSERT_GT(arena->spilledBytes(), 0u);
    std::vector<std::shared_ptr<void>> spill = arena->takeSpillFiles();
    ASSERT_EQ(spill.size(), i3s::GeometryArena::SPILL_FILES);
    // The files are handed over once; a second call finds none left.
    EXPECT_TRUE(arena->takeSpillFiles().empty());
    // The system gives out the lowest free descriptor number. Had the taking already closed a
    // file, this descriptor would get its number, and a second close by the arena or the holds
    // would hit it. The fcntl calls below return -1 in that case.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    arena.reset();
    EXPECT_NE(::fcntl(other, F_GETFD), -1);
    spill.clear();
    EXPECT_NE(::fcntl(other, F_GETFD), -1);
    ::close(other);
}

// A placed mesh goes into the block as the moved copy MeshBuilder makes would, bit for bit; where
// the copy refuses the mesh or drops its normals the block takes nothing and leaves it to the copy.
TEST(I3SGeometryBlock, PlacedMeshesMatchTheMovedCopy) {
    moxx::MeshBuilder builder;
    // Five vertices but only three normals and four UVs, each with index lists of their own, so a
    // mix-up between the lists shows. The third face has neither normals nor UVs.
    builder.addMaterial(codecstest::material(L"m"));
    const double corners[] = {0, 0, 0, 1.5, 0, 0, 1.5, 0.25, 2, 0, 0.25, 2, 0.7, 3, 1};
    builder.addVertexCoords(corners, 15);
    const double normals[] = {0, 1, 0, 0.6, 0.8, 0, 0, -0.6, 0.8};
    builder.addNormalCoords(normals, 9);
    const double uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    builder.addUVCoords(0, uvs, 8);
    builder.addFace({0, 1, 2}, {}, 0, {0, 1, 2}, {{0, 1, 2}});
    builder.addFace({0, 2, 3}, {}, 0, {0, 2, 1}, {{0, 2, 3}});
    builder.addFace({1, 4, 2}, {}, 0, {}, {});
    const std::shared_ptr<moxx::Mesh> mesh = builder.createShared();

    // Matrices are stored column by column, with the translation in elements 12 to 14. The
    // rotation is 0.3 radians about the y axis, with values that have no exact binary form, so a
    // different order of arithmetic would show in the last bits.
    const double c = std::cos(0.3), s = std::sin(0.3);
    struct Case {
        const char* name;
        std::vector<double> matrix;
        bool placed;
    };
    const std::vector<Case> cases = {
        {"identity", moxx::EncodePreparator::IDENTITY, true},
        {"rotated and moved", {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 1e5 + 0.1, 3.3, -7e4, 1}, true},
        {"sheared, scaled unevenly and mirrored", {-2, 0.1, 0, 0, 0.3, 0.5, 0, 0, 0, 0.2, 7, 0, 1, 2, 3, 1}, true},
        {"flattened onto a plane (singular)", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true},
        {"collapsed to a point (singular)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 1}, true},
        {"not a number", {std::nan(""), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
        {"past the float range", {1e39, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
        {"no matrix", {}, false},
        {"too short a matrix", {1, 0, 0}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        i3s::GeometryBlock placed, copied;
        // The return value tells whether the block took the mesh. It must match before the spans
        // are read, because a refused mesh leaves none.
        ASSERT_EQ(placed.appendPlaced(*mesh, i3s::Placement(k.matrix), nullptr), k.placed);
        if (!k.placed) {
            EXPECT_EQ(placed.meshCount(), 0u);
            // The copy is what refuses or changes the mesh: no faster path may hide that.
            if (k.matrix.size() >= 16) {
                // The copy may either throw or come back with a different number of normals; both
                // are accepted as its way of treating such a matrix. What fails is a copy that
                // succeeds with its normals complete, since the block would then have refused it
                // for nothing.
                try {
                    const auto moved = moxx::MeshBuilder(*mesh, k.matrix).createShared();
                    EXPECT_NE(moved->getVertexNormalsCoords().size(), mesh->getVertexNormalsCoords().size());
                } catch (const std::exception&) {
                }
            }
            continue;
        }
        copied.append(*moxx::MeshBuilder(*mesh, k.matrix).createShared(), nullptr);
        ASSERT_EQ(placed.meshCount(), 1u);
        const i3s::GeometryBlock::Span& a = placed.span(0);
        const i3s::GeometryBlock::Span& b = copied.span(0);
        // The counts must agree before the loops below, which index both blocks with the bounds of
        // the first.
        ASSERT_EQ(std::tie(a.vertexCount, a.normalCount, a.uvCount, a.faceCount, a.hasUVSet),
                  std::tie(b.vertexCount, b.normalCount, b.uvCount, b.faceCount, b.hasUVSet));
        // Comparing memory instead of values tells -0.0 from 0.0, which == would call equal. The
        // 12 bytes compared per face are its three 32-bit indices.
        for (std::uint32_t v = 0; v < a.vertexCount; ++v)
            EXPECT_EQ(std::memcmp(placed.vertex(a, v), copied.vertex(b, v), 3 * sizeof(double)), 0) << "vertex " << v;
        for (std::uint32_t n = 0; n < a.normalCount; ++n)
            EXPECT_EQ(std::memcmp(placed.normal(a, n), copied.normal(b, n), 3 * sizeof(double)), 0) << "normal " << n;
        for (std::uint32_t f = 0; f < a.faceCount; ++f) {
            EXPECT_EQ(std::memcmp(placed.faceVertices(a, f), copied.faceVertices(b, f), 12), 0) << "face " << f;
            EXPECT_EQ(std::memcmp(placed.faceNormals(a, f), copied.faceNormals(b, f), 12), 0) << "face " << f;
            EXPECT_EQ(std::memcmp(placed.faceUVs(a, f), copied.faceUVs(b, f), 12), 0) << "face " << f;
        }
    }
}

// A frozen block answers a mesh's box from what it measured at the freeze: the same bits as the
// growing block's walk over the faces' corners, signed zeros tied with the box's own corners
// included, and vertices no face uses left out.
TEST(I3SGeometryBlock, FrozenBoxesMatchTheWalkOverTheFaces) {
    moxx::MeshBuilder builder;
    builder.addMaterial(codecstest::material(L"m"));
    // Vertices 0 to 2 mix both zeros on the axes, so the box's lower corner depends on which of
    // two equal zeros is kept. Vertex 3 lies far out and is in no face.
    const double corners[] = {-0.0, 0.0, 2, 3, -0.0, 0.0, 0.0, 5, -0.0, 1e6, -1e6, 1e6};
    builder.addVertexCoords(corners, 12);
    builder.addFace({0, 1, 2}, {}, 0, {}, {});
    const std::shared_ptr<moxx::Mesh> mesh = builder.createShared();

    i3s::GeometryBlock growing, frozen;
    // Two meshes in each block, so the box kept for the second must be found by its own index.
    for (i3s::GeometryBlock* block : {&growing, &frozen}) {
        block->append(*mesh, nullptr);
        block->append(*mesh, nullptr);
    }
    const auto arena = std::make_shared<i3s::GeometryArena>();
    frozen.freeze(arena);
    // The boxes are not empty when the block adds to them. Starting from either zero checks that a
    // tie is settled in the same way as by the walk, and the start at 1 lies above the mesh's
    // minimum, so that corner has to move.
    const double starts[][3] = {{0.0, -0.0, 0.0}, {-0.0, 0.0, -0.0}, {1, 1, 1}};
    for (const auto& start : starts) {
        moxx::BoundingBox a, b;
        a.add(start[0], start[1], start[2]);
        b.add(start[0], start[1], start[2]);
        for (std::uint32_t m = 0; m < 2; ++m) {
            growing.addToBox(m, a);
            frozen.addToBox(m, b);
        }
        EXPECT_EQ(std::memcmp(a.getMin().data(), b.getMin().data(), 3 * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(a.getMax().data(), b.getMax().data(), 3 * sizeof(double)), 0);
        EXPECT_EQ(a.getMax()[0], 3.0) << "the unused vertex stays out";
    }
}

// Material objects in turns, two of them equal under the atlas comparator: each record sums
// its own meshes, also after the lookups are let go.
TEST(I3SMaterialTextureSummary, InterleavedMaterialObjectsKeepTheirOwnRecords) {
    // Two separate objects with equal content, so the comparator must bring them together although
    // their pointers differ. The third differs in roughness and needs a record of its own.
    const auto a = codecstest::material(L"a");
    const auto alike = codecstest::material(L"a");
    const auto b = codecstest::material(L"b", [](moxx::MaterialBuilder& m) { m.roughness(0.25); });
    i3s::MaterialTextureSummary summary(common::TextureAtlas::MaterialComparator{});
    const auto box = [](double lo, double hi) { return common::TextureAtlas::UVBox{{lo, lo, 0}, {hi, hi, 0}}; };
    summary.add(a, box(0.25, 0.5), {2, 4});
    summary.add(b, box(0, 1), {1, 1});
    summary.add(a, box(0.1, 0.3), {1, 3});
    summary.add(alike, box(0.4, 0.9), {0, 2});
    summary.add(b, box(0.5, 0.6), {3, 5});
    summary.releaseLookups();
    // Added after the lookups are gone, so the existing record must be found again instead of a
    // second one being opened for the same material.
    summary.add(alike, box(0.2, 0.2), {4, 4});
    const std::vector<i3s::MaterialTextureRecord> records = summary.records();
    ASSERT_EQ(records.size(), 2u);
    // The order of the records is left open here. The record must name the object that was added
    // first, not its equal.
    const bool aFirst = records[0].material == a;
    const i3s::MaterialTextureRecord& ra = records[aFirst ? 0 : 1];
    const i3s::MaterialTextureRecord& rb = records[aFirst ? 1 : 0];
    EXPECT_EQ(ra.material, a);
    EXPECT_EQ(ra.count, 4u);
    // Each mesh adds the mean of its two scales: (2 + 4) / 2 = 3, (1 + 3) / 2 = 2, (0 + 2) / 2 = 1
    // and (4 + 4) / 2 = 4.
    EXPECT_EQ(ra.scale, 3.0 + 2.0 + 1.0 + 4.0);
    // The box is the union of those added: the lower bound comes from the second mesh and the
    // upper from the equal material's 0.4 to 0.9.
    EXPECT_EQ(ra.uvBox.min[0], 0.1);
    EXPECT_EQ(ra.uvBox.max[1], 0.9);
    EXPECT_EQ(rb.material, b);
    EXPECT_EQ(rb.count, 2u);
    EXPECT_EQ(rb.scale, 1.0 + 4.0);
    EXPECT_EQ(rb.uvBox.min[0], 0.0);
    EXPECT_EQ(rb.uvBox.max[0], 1.0);
}

// Summaries of consecutive runs of meshes, replayed one after the other (also through a summary
// that replays and is replayed in turn), give the records of adding every mesh to one summary, to
// the bit: the scales are sums whose order shows, and the boxes hold both zeros. A NaN in a box
// makes a summary unfit to replay.
TEST(I3SMaterialTextureSummary, ReplayedRunsFoldAsMeshesAddedOneByOne) {
    const std::vector<std::shared_ptr<moxx::Material>> materials{
        codecstest::material(L"a"), codecstest::material(L"a"),
        codecstest::material(L"b", [](moxx::MaterialBuilder& m) { m.roughness(0.25); })};
    struct Mesh {
        std::size_t material;
        common::TextureAtlas::UVBox box;
        std::array<double, 2> scale;
    };
    std::vector<Mesh> meshes;
    for (std::size_t i = 0; i < 60; ++i) {
        // Every seventh mesh starts at a zero, negative for even i and positive for odd, so the
        // bits of the box depend on which zero came first.
        const double lo = i % 7 == 0 ? (i % 2 == 0 ? -0.0 : 0.0) : 0.1 * static_cast<double>(i % 5);
        // Doubles near 1e16 are 2 apart, so a small scale added after a large one is rounded away,
        // while small ones added together first would count. The first two materials share a
        // record, which mixes large and small in one sum.
        const double scale = i % 3 == 0 ? 1e16 : 0.1 * static_cast<double>(i + 1);
        meshes.push_back({(i * 7) % 3, {{lo, lo, 0}, {lo + 0.5, 1.0 - lo, 0}}, {scale, i % 4 == 0 ? 0.0 : 0.3}});
    }
    // A run of equal meshes, kept as one run of equal shares, across a cut below.
    for (std::size_t i = 30; i < 45; ++i)
        meshes[i] = {2, {{0.25, 0.25, 0}, {0.75, 0.75, 0}}, {0.1, 0.7}};
    const common::TextureAtlas::MaterialComparator comparator;
    const auto addRun = [&](i3s::MaterialTextureSummary& s, std::size_t from, std::size_t to) {
        // The range leaves out its end, so neighbouring cuts share a number without adding a mesh
        // twice.
        for (std::size_t i = from; i < to; ++i)
            s.add(materials[meshes[i].material], meshes[i].box, meshes[i].scale);
    };
    i3s::MaterialTextureSummary whole(comparator);
    addRun(whole, 0, meshes.size());
    // Compares scales and boxes as memory, so a different last bit or zero sign fails, and
    // materials by pointer, so the same object must stand for the record.
    const auto same = [](const std::vector<i3s::MaterialTextureRecord>& x,
                         const std::vector<i3s::MaterialTextureRecord>& y) {
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].material != y[i].material || x[i].count != y[i].count ||
                std::memcmp(&x[i].scale, &y[i].scale, sizeof(double)) != 0 ||
                std::memcmp(&x[i].uvBox, &y[i].uvBox, sizeof x[i].uvBox) != 0)
                return false;
        return true;
    };
    // Four runs of 5, 18, 17 and 20 meshes. The cut at 40 falls inside the equal meshes 30 to 44,
    // so one stretch is split over two summaries.
    const std::size_t cuts[] = {0, 5, 23, 40, 60};
    std::vector<std::unique_ptr<i3s::MaterialTextureSummary>> runs;
    for (std::size_t r = 0; r + 1 < std::size(cuts); ++r) {
        runs.push_back(std::make_unique<i3s::MaterialTextureSummary>(comparator));
        // Must come before the first mesh is added: a summary without it cannot be replayed, as
        // the last checks show.
        runs.back()->keepShares();
        addRun(*runs.back(), cuts[r], cuts[r + 1]);
        ASSERT_TRUE(runs.back()->replayable());
    }
    // Into a summary with meshes of its own.
    i3s::MaterialTextureSummary started(comparator);
    addRun(started, cuts[0], cuts[1]);
    for (std::size_t r = 1; r < runs.size(); ++r)
        started.replay(*runs[r]);
    EXPECT_TRUE(same(started.records(), whole.records()));
    // Through a middle summary that replays the two middle runs and is replayed itself.
    i3s::MaterialTextureSummary middle(comparator);
    // The middle summary keeps shares because it is replayed itself; the ones that are only read
    // at the end do not need to.
    middle.keepShares();
    middle.replay(*runs[1]);
    middle.replay(*runs[2]);
    i3s::MaterialTextureSummary nested(comparator);
    // The replays must follow the order of the meshes, the first run, then the two in the middle,
    // then the last, since the sums depend on it.
    nested.replay(*runs[0]);
    nested.replay(middle);
    nested.replay(*runs[3]);
    EXPECT_TRUE(same(nested.records(), whole.records()));
    // The summation order shows in these scales: a summary of the runs' sums differs.
    i3s::MaterialTextureSummary summed(comparator);
    // Adding a summary adds its finished sums, one per record, which rounds differently from
    // adding the meshes in turn. This also proves that the data can tell the two apart; otherwise
    // the checks above would show little.
    for (const auto& run : runs)
        summed.add(*run);
    EXPECT_FALSE(same(summed.records(), whole.records()));

    i3s::MaterialTextureSummary withNaN(comparator);
    withNaN.keepShares();
    withNaN.add(materials[0], {{std::nan(""), 0, 0}, {1, 1, 0}}, {1, 1});
    EXPECT_FALSE(withNaN.replayable());
    i3s::MaterialTextureSummary unkept(comparator);
    unkept.add(materials[0], meshes[0].box, meshes[0].scale);
    EXPECT_FALSE(unkept.replayable());
    // Shares too varied to keep are dropped.
    i3s::MaterialTextureSummary varied(comparator);
    // Each mesh has a scale of its own, so no two shares can be kept as one run. The loop adds
    // MAX_SHARE_RUNS + 2 of them, which is past the limit.
    varied.keepShares();
    for (std::size_t i = 0; i <= i3s::MaterialTextureSummary::MAX_SHARE_RUNS + 1; ++i)
        varied.add(materials[0], meshes[1].box, {static_cast<double>(i), 0});
    EXPECT_FALSE(varied.replayable());
}
