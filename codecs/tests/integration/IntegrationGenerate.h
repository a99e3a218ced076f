#pragma once

// Generate through the shipped core and the codecs plug-in for the end-to-end tests: one initial
// shape with a rule served from memory, an encoder writing into memory blocks, and what outside
// readers find in the files.

#include "mox/Status.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace integrationtest {

// A footprint face in the initial shape's form: x, y, z triples, indices and one count per face.
struct Footprint {
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> faceCounts;
    std::vector<std::uint32_t> holes{}; // groups of a face, its hole faces and 0xFFFFFFFF
};

// The host sample's L footprint (20 by 20 less a 10 by 10 quarter) and a 20 (along x) by 14
// (along z) rectangle, both facing up with their first edge along z.
Footprint lFootprint();
Footprint rectangleFootprint();
// 20 x 20 with the courtyard [5, 15]^2 as its hole (wound the other way).
Footprint courtyardFootprint();

struct Model {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    std::map<std::wstring, std::string> files; // block name -> bytes
};

// One generate request: the rule as "rules/building.lbc" with start rule Lot, the footprint as
// initial shape, the encoder (with baseName "building") writing into memory blocks.
Model generateModel(const std::vector<std::uint8_t>& rule, const Footprint& footprint, std::int32_t workers,
                    const wchar_t* encoder = L"com.vorn.mox.codecs.OBJEncoder");
// The same with one initial shape per footprint, in order: "lot", "lot1", "lot2" ... with seeds
// 7, 8, 9 ... With a layer, every shape is in it and the encoder lists it (the layered encoders
// ask for one).
Model generateModel(const std::vector<std::uint8_t>& rule, const std::vector<Footprint>& footprints,
                    std::int32_t workers, const wchar_t* encoder = L"com.vorn.mox.codecs.OBJEncoder",
                    const wchar_t* layer = nullptr);

// The text with its creation date line blanked.
std::string withoutCreationDate(const std::string& text);
// The first model a loop sees becomes the reference (files without their dates); every later one
// must equal it.
void expectSameFilesButTheDate(const Model& model, std::map<std::wstring, std::string>& reference);
// Writes the model's files into the folder; returns the OBJ file.
std::filesystem::path writeModel(const Model& model, const std::filesystem::path& dir);
// Generates the model, expects success, the reference's files but the date and an OBJ file that
// assimp reads with faces, and writes it into dir; the OBJ file's path, empty on failure.
std::filesystem::path generateAndRead(const std::vector<std::uint8_t>& rule, const Footprint& footprint,
                                      std::int32_t workers, std::map<std::wstring, std::string>& reference,
                                      const std::filesystem::path& dir, Model& model);
// Generates at 0 and 4 workers (the same files but the date each time); CGAL must find one closed,
// outward body of positive volume, within the relative tolerance of volume unless volume is 0.
void expectClosedOutwardBody(const std::vector<std::uint8_t>& rule, const Footprint& footprint, double volume,
                             double tolerance);
// The bytes of the first file whose name ends in the extension, empty when there is none.
std::string key(const std::map<std::wstring, std::string>& files, const std::wstring& extension);

struct AssimpCounts {
    int exitCode = -1;
    std::size_t faces = 0;
    std::vector<std::string> materials; // named, besides assimp's own default material
};
// assimp's raw import (no post-processing).
AssimpCounts assimpInfo(const std::filesystem::path& obj);

// The positions and faces (0-based position indices per corner) of an OBJ text.
struct ObjPolygons {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::vector<std::size_t>> faces;
};
ObjPolygons readObjPolygons(const std::string& obj);

// Faces per diffuse colour: "usemtl" groups of the OBJ text with the "Kd" of their material in
// the MTL text, each channel rounded to three decimals (lines end in CR LF or LF).
std::map<std::string, std::size_t> facesByDiffuseColour(const std::string& obj, const std::string& mtl);

} // namespace integrationtest
