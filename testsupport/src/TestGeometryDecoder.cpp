/*
 * Reads a line-based text format into a geometry, for tests that need geometry files. decode first
 * collects the lines into pending meshes, checking them as it goes, and only after the whole
 * stream has been read turns each pending mesh into a real one through build. A bad line therefore
 * throws before anything is added to the results. The factory at the end makes the decoder known
 * to the extension manager under its ID and the file extension.
 */
#include "testsupport/TestGeometryDecoder.h"

#include "moxx/Decoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/FileExtensions.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"

#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// What has been read of one mesh so far. coords is flat, three numbers to a vertex, so the vertex
// count is coords.size() / 3.
struct PendingMesh {
    explicit PendingMesh(std::wstring meshName) : name(std::move(meshName)) {}
    std::wstring name;
    std::wstring material;
    bool hasMaterial = false;
    std::vector<double> coords;
    std::vector<std::vector<std::uint32_t>> faces;
};

// The mesh gets a material in any case; without an "m" line it is a default one whose name is not
// set.
std::shared_ptr<moxx::Mesh> build(const PendingMesh& pending, std::wstring& warnings) {
    moxx::MeshBuilder mesh;
    mesh.setName(pending.name);
    moxx::MaterialBuilder material;
    if (pending.hasMaterial)
        material.setString(L"name", pending.material);
    mesh.addMaterial(material.createShared());
    mesh.addVertexCoords(pending.coords);
    for (const auto& face : pending.faces)
        mesh.addFace(face, {}, 0, {}, {});
    return mesh.createSharedAndReset(&warnings);
}

class TestGeometryDecoder final : public moxx::GeometryDecoder {
public:
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache*,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override {
        std::vector<PendingMesh> meshes;
        std::string line;
        // The count goes up on skipped lines too, so the number in an error message is the line's
        // real place in the file, starting at 1.
        for (std::size_t number = 1; std::getline(stream, line); ++number) {
            std::istringstream fields(line);
            std::string tag;
            // The extraction fails on a line that is empty or holds only blanks. It also skips
            // leading blanks, so an indented "#" still starts a comment.
            if (!(fields >> tag) || tag[0] == '#')
                continue;
            const auto fail = [&](const std::string& why) {
                throw std::runtime_error("test geometry line " + std::to_string(number) + ": " + why);
            };
            if (tag == "g") {
                std::string name;
                fields >> name;
                // Widens byte by byte, which is right for ASCII names only. A "g" without a name
                // starts a mesh with an empty one.
                meshes.emplace_back(std::wstring(name.begin(), name.end()));
                continue;
            }
            // Lines before the first "g" go to a mesh made here. A later "g" starts a second mesh
            // and does not rename this one.
            if (meshes.empty())
                meshes.emplace_back(L"mesh");
            // The reference stays good for the rest of this turn, as meshes only grows above.
            PendingMesh& mesh = meshes.back();
            if (tag == "m") {
                std::string name;
                fields >> name;
                mesh.material.assign(name.begin(), name.end());
                mesh.hasMaterial = true;
            } else if (tag == "v") {
                double x, y, z;
                if (!(fields >> x >> y >> z))
                    fail("a vertex needs three numbers");
                mesh.coords.insert(mesh.coords.end(), {x, y, z});
            } else if (tag == "f") {
                std::vector<std::uint32_t> face;
                for (std::uint32_t index; fields >> index;) {
                    // Compares with the vertices read so far, so a face has to come after the
                    // vertices it uses. After four "v" lines coords holds 12 numbers, 12 / 3 = 4,
                    // and index 4 is refused while 3 passes.
                    if (index >= mesh.coords.size() / 3)
                        fail("index " + std::to_string(index) + " is past the mesh's vertices");
                    face.push_back(index);
                }
                // The loop stops at the end of the line as well as at text that is no number. In
                // "f 0 1 2 x" it stops at x with the end not reached, and the line is refused.
                if (!fields.eof())
                    fail("a face index is no unsigned number");
                if (face.size() < 3)
                    fail("a face needs three indices");
                mesh.faces.push_back(face);
            } else {
                fail("unknown tag '" + tag + "'");
            }
        }
        // getline ends the loop both at the end of the data and on a read error; only the error
        // sets bad(), so a broken stream is not taken for a short file.
        if (stream.bad())
            throw std::runtime_error("test geometry: the stream failed");
        moxx::GeometryBuilder geometry;
        for (const PendingMesh& mesh : meshes)
            geometry.addMesh(build(mesh, warnings));
        // Without a resolve map, or when the map gives no URI for the key, the key itself is made
        // into the URI.
        std::shared_ptr<moxx::URI> uri = resolveMap != nullptr ? resolveMap->resolveKey(key) : nullptr;
        geometry.setURI(uri ? uri : moxx::URI::create(key));
        results.push_back(geometry.createSharedAndReset(&warnings));
    }
};

class TestGeometryDecoderFactory final : public moxx::DecoderFactory {
public:
    TestGeometryDecoderFactory()
        : moxx::DecoderFactory(mox::CT_GEOMETRY, TEST_GEOMETRY_DECODER_ID, NAME, NAME, moxx::FileExtensions(L".tgeo"),
                               nullptr, NO_EMBEDDED_RESOURCES) {}
    moxx::Extension* create() override { return new TestGeometryDecoder(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return name; }
    const std::wstring& getDescription() const override { return name; }
    mox::ContentType getContentType() const override { return mox::CT_GEOMETRY; }

private:
    // The base class constructor runs before id and name are initialized, so it is given
    // constants. The members exist because the getters return references to strings.
    static constexpr const wchar_t* NAME = L"Test geometry decoder";
    std::wstring id = TEST_GEOMETRY_DECODER_ID;
    std::wstring name = NAME;
};

} // namespace

void registerTestGeometryDecoder() {
    moxx::ExtensionManager::instance()->addFactory(new TestGeometryDecoderFactory());
}

} // namespace testsupport
