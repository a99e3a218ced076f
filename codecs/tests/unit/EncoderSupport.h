/*
 * Building blocks for encoder tests, from input to comparison. Options and an encoder come from
 * encoderOptions and createEncoder; material, fileTexture, mesh and instance assemble the geometry
 * to encode; normalised and runOn prepare the result for comparison or hand it to an outside
 * program. The functions and the QUAD constant are inline so that several test files can include
 * this header without duplicate definitions.
 */
#pragma once

#include "RecordingOutput.h"
#include "UnitSupport.h"

#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"
#include "obj/OBJEncoder.h"
#include "obj/OBJFileWriter.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace codecstest {

// The encoder's complete validated options with the given values set first.
inline MapPtr encoderOptions(const std::wstring& id, const std::function<void(mox::AttributeMapBuilder&)>& set) {
    return validatedOptions(id.c_str(), set);
}

inline std::shared_ptr<moxx::Encoder> createEncoder(const std::wstring& id, const MapPtr& options,
                                                    mox::Callbacks* callbacks) {
    // Looks the encoder up by ID, so its factory has to be registered with the ExtensionManager
    // beforehand. The options are passed as a bare pointer and remain the caller's.
    return moxx::ExtensionManager::instance()->createEncoder(id, options.get(), callbacks);
}

inline std::shared_ptr<moxx::Material> material(const std::wstring& name,
                                                const std::function<void(moxx::MaterialBuilder&)>& set = {}) {
    moxx::MaterialBuilder builder;
    // Set before the callback runs, so a callback may replace the name.
    builder.setString(L"name", name);
    // The default argument is an empty function, and calling one would throw
    // std::bad_function_call.
    if (set)
        set(builder);
    return builder.createShared();
}

inline std::shared_ptr<moxx::Texture> fileTexture(const std::wstring& uri) {
    moxx::TextureBuilder builder;
    // One RGB8 pixel takes exactly three bytes. The array is handed to createTexture and not freed
    // here.
    return builder.createTexture(moxx::URI::create(uri), 1, 1, moxx::Texture::RGB8, new std::uint8_t[3]{9, 9, 9});
}

// A mesh of the given positions and faces (corner lists), with optional normals (one per
// corner, given per face) and UVs.
struct MeshSpec {
    std::wstring name;
    // Flat x, y, z triples; the indices in faces count points, not numbers.
    std::vector<double> positions;
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<double> normals;
    // Runs parallel to faces by position and may be shorter; faces past its end get no normal
    // indices. uvIndices follows the same rule.
    std::vector<std::vector<std::uint32_t>> normalIndices;
    std::vector<double> uvs;
    std::vector<std::vector<std::uint32_t>> uvIndices;
};

inline std::shared_ptr<moxx::Mesh> mesh(const MeshSpec& spec, const std::shared_ptr<moxx::Material>& m) {
    moxx::MeshBuilder builder;
    builder.setName(spec.name);
    builder.addVertexCoords(spec.positions);
    // Normals and UVs are added just when the spec has some, so a plain spec gives a mesh without
    // either.
    if (!spec.normals.empty())
        builder.addNormalCoords(spec.normals);
    if (!spec.uvs.empty())
        builder.addUVCoords(0, spec.uvs);
    // The one material gets index 0, the index each face is given below.
    builder.addMaterial(m);
    for (std::size_t f = 0; f < spec.faces.size(); ++f) {
        const std::size_t face = builder.addFace();
        builder.setFaceVertexIndices(face, spec.faces[f]);
        if (f < spec.normalIndices.size())
            builder.setFaceNormalIndices(face, spec.normalIndices[f]);
        if (f < spec.uvIndices.size())
            builder.setFaceUVIndices(face, 0, spec.uvIndices[f]);
        builder.setFaceMaterialIndex(face, 0);
    }
    return builder.createSharedAndReset();
}

inline OBJInstance instance(const std::vector<std::shared_ptr<moxx::Mesh>>& meshes,
                            const std::vector<std::shared_ptr<moxx::Material>>& materials,
                            const std::wstring& uri = L"builtin:quad") {
    moxx::GeometryBuilder builder;
    for (const auto& m : meshes)
        builder.addMesh(m);
    builder.setURI(moxx::URI::create(uri));
    // The material list is stored beside the geometry and is not taken from the meshes, so the
    // caller has to pass a list that fits them.
    return OBJInstance{builder.createSharedAndReset(), materials};
}

// A unit square in the y = 0 plane. Its corners run (0,0,0), (1,0,0), (1,0,1), (0,0,1), so by the
// right-hand rule it faces down the negative y axis.
inline const MeshSpec QUAD = {L"quad", {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {{0, 1, 2, 3}}, {}, {}, {}, {}};

// The text without carriage returns and with the creation date masked.
inline std::string normalised(const std::string& bytes) {
    std::string text;
    for (const char c : bytes)
        if (c != '\r')
            text.push_back(c);
    // The pattern stops at the newline, so just the date text is replaced and the line structure
    // stays intact.
    return std::regex_replace(text, std::regex("# creation date: [^\n]*"), "# creation date: DATE");
}

// An outside program's output for a file.
inline testsupport::CommandResult runOn(const std::string& program, const std::filesystem::path& file) {
    // The program text is not quoted and may therefore carry its own options, while the file name
    // is quoted. Error output is merged into the captured text.
    return testsupport::runCommand(program + " " + testsupport::shellQuote(file.string()) + " 2>&1");
}

} // namespace codecstest
