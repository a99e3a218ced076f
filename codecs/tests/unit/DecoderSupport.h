/*
 * Runs geometry or material decoders on text held in memory and turns the results into plain
 * strings, so that a test can compare a whole decode at once. decodeWith runs the decoder it is
 * given and collects geometry, warnings and error text in a Decoded; decodeOBJ goes through it,
 * while decodeMTL has its own shorter version for materials. The two describe overloads print
 * meshes and materials with the help of list and numbers, so a change in either helper changes the
 * expected strings of the tests that use them.
 */
#pragma once

#include "UnitSupport.h"

#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/Texture.h"
#include "obj/MTLDecoder.h"
#include "obj/OBJDecoder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace codecstest {

// Separates by single spaces with none at the ends: 0, 1, 2 gives "0 1 2". With a count of zero
// the pointer is not read, so it may be null.
inline std::wstring list(const std::uint32_t* values, std::uint32_t count) {
    std::wstring out;
    for (std::uint32_t i = 0; i < count; ++i)
        out += (i ? L" " : L"") + std::to_wstring(values[i]);
    return out;
}

// Uses the stream's default format of six significant digits: 1.0 prints as 1, and values that
// differ only further down look the same.
inline std::wstring numbers(const std::vector<double>& values) {
    std::wostringstream out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i ? L" " : L"") << values[i];
    return out.str();
}

// One line per mesh: name, coordinate counts, faces with their corner lists and material.
inline std::wstring describe(const moxx::Geometry& geometry) {
    std::wstring out;
    for (const auto& mesh : geometry.getMeshes()) {
        out += L"[" + mesh->getName() + L"] v=" + numbers(mesh->getVertexCoords());
        // Coordinates of UV set 0 alone are printed, and an empty array leaves out its whole
        // section, label included.
        if (mesh->getUVSetsCount() > 0 && !mesh->getUVCoords(0).empty())
            out += L" vt=" + numbers(mesh->getUVCoords(0));
        if (!mesh->getVertexNormalsCoords().empty())
            out += L" vn=" + numbers(mesh->getVertexNormalsCoords());
        // A face with all parts reads like " | f 0 1 2 t 0 1 2 n 0 0 0 m0:red"; the t and n parts
        // are missing when the face has no such indices.
        for (std::size_t f = 0; f < mesh->getFaceCount(); ++f) {
            out += L" | f " + list(mesh->getFaceVertexIndices(f), mesh->getFaceVertexCount(f));
            if (mesh->getUVSetsCount() > 0 && mesh->getFaceUVCount(f, 0) > 0)
                out += L" t " + list(mesh->getFaceUVIndices(f, 0), mesh->getFaceUVCount(f, 0));
            if (mesh->getFaceVertexNormalCount(f) > 0)
                out += L" n " + list(mesh->getFaceVertexNormalIndices(f), mesh->getFaceVertexNormalCount(f));
            const auto& materials = mesh->getMaterials();
            // The index is printed even when it lies past the material list or its entry is null;
            // just the name is left out then.
            const std::uint32_t m = mesh->getFaceMaterialIndex(f);
            out += L" m" + std::to_wstring(m);
            if (m < materials.size() && materials[m])
                out += L":" + materials[m]->name();
        }
        out += L"\n";
    }
    return out;
}

// After a failed decode geometry is null and error holds the message; after a good one error is
// empty. Warnings are filled in both cases.
struct Decoded {
    std::shared_ptr<moxx::Geometry> geometry;
    std::wstring warnings;
    std::string error;
};

// The decode of text with any geometry decoder, warnings starting as the given text; a nested
// failure adds " / " and its text.
inline Decoded decodeWith(moxx::GeometryDecoder& decoder, const std::string& text, const std::wstring& key,
                          const moxx::ResolveMap* map, std::wstring warnings = L"") {
    std::istringstream in(text);
    std::vector<std::shared_ptr<moxx::Content>> results;
    Decoded decoded;
    decoded.warnings = std::move(warnings);
    try {
        // The decoder gets the warnings field itself, so what it reported before throwing is still
        // returned.
        decoder.decode(results, in, nullptr, key, map, decoded.warnings);
        EXPECT_EQ(results.size(), 1u);
        // With no results, at throws and the handler below turns that into error text. A result
        // that is not a geometry leaves the pointer null.
        decoded.geometry = std::dynamic_pointer_cast<moxx::Geometry>(results.at(0));
    } catch (const std::exception& e) {
        decoded.error = e.what();
        // Rethrows the inner exception if there is one and otherwise does nothing. One level is
        // unpacked, giving for example "outer / inner".
        try {
            std::rethrow_if_nested(e);
        } catch (const std::exception& inner) {
            decoded.error += std::string(" / ") + inner.what();
        }
        // A decode that fails must not leave partial results behind.
        EXPECT_TRUE(results.empty());
    }
    return decoded;
}

inline Decoded decodeOBJ(const std::string& text, const moxx::ResolveMap* map = nullptr,
                         const std::wstring& key = L"model/a.obj") {
    OBJDecoder decoder;
    return decodeWith(decoder, text, key, map);
}

struct DecodedMaterials {
    std::vector<std::shared_ptr<moxx::Material>> materials;
    std::wstring warnings;
    std::string error;
};

inline DecodedMaterials decodeMTL(const std::string& text, const moxx::ResolveMap* map = nullptr,
                                  const std::wstring& key = L"lib/m.mtl") {
    MTLDecoder decoder;
    std::istringstream in(text);
    std::vector<std::shared_ptr<moxx::Content>> results;
    DecodedMaterials decoded;
    try {
        // The materials are copied over after decode returns, so a throw leaves the list empty.
        // Here the error is the outer message alone, without nested text.
        decoder.decode(results, in, nullptr, key, map, decoded.warnings);
        for (const auto& r : results)
            decoded.materials.push_back(std::dynamic_pointer_cast<moxx::Material>(r));
    } catch (const std::exception& e) {
        decoded.error = e.what();
    }
    return decoded;
}

// One line per material: name, colours, shininess, opacity and the keys with a valid texture.
inline std::wstring describe(const std::vector<std::shared_ptr<moxx::Material>>& materials) {
    std::wstring out;
    for (const auto& m : materials) {
        out += m->name() + L": Ka " + numbers(m->ambientColor()) + L" Kd " + numbers(m->diffuseColor()) + L" Ks " +
               numbers(m->specularColor()) + L" Ns " + numbers({m->shininess()}) + L" d " + numbers({m->opacity()});
        // This fixed order decides the order in the output, whatever order the textures were set
        // in. The first texture of each array is the one looked at.
        for (const wchar_t* key : {L"diffuseMap", L"specularMap", L"opacityMap", L"bumpMap"}) {
            const auto& textures = m->getTextureArray(key);
            if (!textures.empty() && textures[0] && textures[0]->isValid())
                out += std::wstring(L" ") + key;
        }
        out += L"\n";
    }
    return out;
}

// A raw RGB texture of one pixel behind a "memory" URI; the bytes must stay alive.
inline std::wstring rawTextureURI(const std::string& pixels, int format = 3) {
    // Raw bytes say nothing about their layout, so the query part carries width, height and
    // format.
    return moxx::URIUtils::addQuery(moxx::URIUtils::createMemoryURI(
                                        reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size(), L".raw"),
                                    L"width=1&height=1&format=" + std::to_wstring(format))
        ->getWideString();
}

} // namespace codecstest
