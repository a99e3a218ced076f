/*
 * Turns rule bytes and footprints into model files held in memory, and reads such files back for
 * the tests. generateModel makes the generate call and collects the output blocks in a Model.
 * generateAndRead compares those files with the caller's reference, writes them to a folder and
 * has assimp read the OBJ file; expectClosedOutwardBody repeats that at two worker counts and
 * passes the written file to CGAL. The parsers at the end take plain OBJ or MTL text. Failures are
 * recorded as gtest expectations, so a caller must still look at the returned status or path.
 */
#include "IntegrationGenerate.h"

#include "BuildingModelCheck.h"

#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace integrationtest {

// One six-cornered face in the plane y = 0. The missing quarter is x and z from 10 to 20, which
// leaves an area of 400 - 100 = 300; the taper test computes its volume from that.
Footprint lFootprint() {
    return {{0, 0, 0, 0, 0, 20, 10, 0, 20, 10, 0, 10, 20, 0, 10, 20, 0, 0}, {0, 1, 2, 3, 4, 5}, {6}};
}

Footprint rectangleFootprint() {
    return {{0, 0, 0, 0, 0, 14, 20, 0, 14, 20, 0, 0}, {0, 1, 2, 3}, {4}};
}

// Face 0 is the outer square and face 1 the courtyard, four indices each. The holes list reads:
// face 0 has face 1 as its hole, then 0xFFFFFFFF ends the group.
Footprint courtyardFootprint() {
    return {{0, 0, 0, 0, 0, 20, 20, 0, 20, 20, 0, 0, 5, 0, 5, 15, 0, 5, 15, 0, 15, 5, 0, 15},
            {0, 1, 2, 3, 4, 5, 6, 7},
            {4, 4},
            {0, 1, 0xFFFFFFFFu}};
}

template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

// A list of one goes to the overload below, so the shape is named "lot", has seed 7 and is in no
// layer.
Model generateModel(const std::vector<std::uint8_t>& rule, const Footprint& footprint, std::int32_t workers,
                    const wchar_t* encoder) {
    return generateModel(rule, std::vector<Footprint>{footprint}, workers, encoder);
}

// The checks are EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning
// void. A failed step is therefore recorded and the run goes on, except where the encoder info is
// null.
Model generateModel(const std::vector<std::uint8_t>& rule, const std::vector<Footprint>& footprints,
                    std::int32_t workers, const wchar_t* encoder, const wchar_t* layer) {
    Model model;
    const auto ruleURI = moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc");
    Ptr<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mapBuilder->addEntry(L"rules/building.lbc", ruleURI->getWideString().c_str(), 0);
    Ptr<const mox::ResolveMap> map(mapBuilder->createResolveMap());
    // This one builder makes three maps in turn: shape attributes, encoder options and generate
    // options. Each is taken with a reset, so keys set for one don't turn up in the next.
    Ptr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    if (layer != nullptr) {
        attributes->setString(L"/enc/layerUID", layer);
        attributes->setString(L"/enc/layerName", L"");
        attributes->setString(L"/enc/com.vorn.mox.codecs.VistelEncoder/elevationMode", L"relativeToGround");
    }
    // Empty only without a layer; with one, this map carries the three /enc/ keys to every shape.
    Ptr<const mox::AttributeMap> noAttributes(attributes->createAttributeMapAndReset());

    // shapes owns the initial shapes, while shapeList holds the plain pointers that mox::generate
    // takes. Both are filled in footprint order and must stay alive until that call returns.
    std::vector<Ptr<const mox::InitialShape>> shapes;
    std::vector<const mox::InitialShape*> shapeList;
    for (std::size_t i = 0; i < footprints.size(); ++i) {
        const Footprint& footprint = footprints[i];
        Ptr<mox::InitialShapeBuilder> shapeBuilder(mox::InitialShapeBuilder::create());
        EXPECT_EQ(shapeBuilder->setGeometry(
                      footprint.coords.data(), footprint.coords.size(), footprint.indices.data(),
                      footprint.indices.size(), footprint.faceCounts.data(), footprint.faceCounts.size(),
                      footprint.holes.empty() ? nullptr : footprint.holes.data(), footprint.holes.size()),
                  mox::STATUS_OK);
        // The index is appended from the second shape on: i = 2 gives "lot2" with seed 7 + 2 = 9.
        const std::wstring name = i == 0 ? L"lot" : L"lot" + std::to_wstring(i);
        EXPECT_EQ(shapeBuilder->setAttributes(L"rules/building.lbc", L"Lot", static_cast<std::int32_t>(7 + i),
                                              name.c_str(), noAttributes.get(), map.get()),
                  mox::STATUS_OK);
        shapes.emplace_back(shapeBuilder->createInitialShapeAndReset());
        shapeList.push_back(shapes.back().get());
    }

    Ptr<const mox::EncoderInfo> info(mox::createEncoderInfo(encoder));
    EXPECT_TRUE(info);
    // Without encoder info there are no options to validate, so the model goes back with no files
    // and its initial STATUS_UNSPECIFIED_ERROR.
    if (!info)
        return model;
    attributes->setString(L"baseName", L"building");
    if (layer != nullptr) {
        attributes->setStringArray(L"layerUID", &layer, 1);
        attributes->setStringArray(L"layerName", &layer, 1);
    }
    Ptr<const mox::AttributeMap> requested(attributes->createAttributeMapAndReset());
    const mox::AttributeMap* validated = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(requested.get(), &validated), mox::STATUS_OK);
    // Takes over the plain pointer that the validation call filled in, so that the map is released
    // with the other objects here.
    Ptr<const mox::AttributeMap> encoderOptions(validated);
    // Set after the encoder options were taken, so the worker count reaches generate's own options
    // and not the encoder's.
    attributes->setInt(L"numberWorkerThreads", workers);
    Ptr<const mox::AttributeMap> generateOptions(attributes->createAttributeMapAndReset());

    Ptr<mox::MemoryOutputCallbacks> output(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
    const wchar_t* encoders[] = {encoder};
    const mox::AttributeMap* optionList[] = {encoderOptions.get()};
    model.status = mox::generate(shapeList.data(), shapeList.size(), nullptr, encoders, 1, optionList, output.get(),
                                 nullptr, nullptr, generateOptions.get());
    for (std::size_t i = 0; i < output->getNumBlocks(); ++i) {
        std::size_t size = 0;
        const std::uint8_t* bytes = output->getBlock(i, &size);
        // A null block still gets an entry, with empty bytes, so its name counts when files are
        // compared.
        model.files[output->getBlockName(i)] = bytes != nullptr ? std::string(bytes, bytes + size) : std::string();
    }
    return model;
}

// The pattern stops before CR or LF, so the line ending stays and still takes part in the
// comparison.
std::string withoutCreationDate(const std::string& text) {
    return std::regex_replace(text, std::regex("# creation date: [^\r\n]*"), "# creation date:");
}

// An empty reference is the sign for the first model, so a caller must declare the map outside its
// worker loop and start a new one for each rule and footprint.
void expectSameFilesButTheDate(const Model& model, std::map<std::wstring, std::string>& reference) {
    std::map<std::wstring, std::string> masked;
    for (const auto& [name, bytes] : model.files)
        masked[name] = withoutCreationDate(bytes);
    if (reference.empty())
        reference = masked;
    else
        EXPECT_TRUE(masked == reference) << "the files differ from those of the first worker count";
}

// Every file lands directly in dir, since directories in a block name are dropped, which puts a
// material file beside its OBJ file. Without an OBJ file the result is an empty path.
std::filesystem::path writeModel(const Model& model, const std::filesystem::path& dir) {
    std::filesystem::path obj;
    for (const auto& [name, bytes] : model.files) {
        const std::filesystem::path file = dir / std::filesystem::path(name).filename();
        // Binary mode keeps the line endings as generated. The temporary stream closes at the end
        // of the statement, so the file is complete before another program opens it.
        std::ofstream(file, std::ios::binary) << bytes;
        if (file.extension() == ".obj")
            obj = file;
    }
    return obj;
}

std::filesystem::path generateAndRead(const std::vector<std::uint8_t>& rule, const Footprint& footprint,
                                      std::int32_t workers, std::map<std::wstring, std::string>& reference,
                                      const std::filesystem::path& dir, Model& model) {
    model = generateModel(rule, footprint, workers);
    EXPECT_EQ(model.status, mox::STATUS_OK);
    if (model.status != mox::STATUS_OK)
        return {};
    expectSameFilesButTheDate(model, reference);
    const std::filesystem::path obj = writeModel(model, dir);
    const AssimpCounts counts = assimpInfo(obj);
    EXPECT_EQ(counts.exitCode, 0);
    EXPECT_GT(counts.faces, 0u);
    return obj;
}

void expectClosedOutwardBody(const std::vector<std::uint8_t>& rule, const Footprint& footprint, double volume,
                             double tolerance) {
    std::map<std::wstring, std::string> reference;
    for (std::int32_t workers : {0, 4}) {
        SCOPED_TRACE(workers);
        // The folder belongs to one pass of the loop, so CGAL has to judge the file before the
        // pass ends.
        testsupport::TempDir dir;
        Model model;
        const std::filesystem::path obj = generateAndRead(rule, footprint, workers, reference, dir.path(), model);
        ASSERT_FALSE(obj.empty());
        const MeshVerdict verdict = judgeWithCGAL(obj);
        ASSERT_TRUE(verdict.read);
        EXPECT_TRUE(verdict.closed);
        EXPECT_TRUE(verdict.outward);
        EXPECT_GT(verdict.volume, 0.0);
        if (volume > 0.0) {
            EXPECT_NEAR(verdict.volume, volume, tolerance * volume);
        }
    }
}

ObjPolygons readObjPolygons(const std::string& obj) {
    ObjPolygons out;
    std::istringstream in(obj);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        // The whole tag is compared, so "vt" and "vn" lines don't count as positions and shift the
        // indices.
        if (tag == "v") {
            std::array<double, 3> p{};
            words >> p[0] >> p[1] >> p[2];
            out.positions.push_back(p);
        } else if (tag == "f") {
            std::vector<std::size_t> corners;
            std::string corner;
            while (words >> corner) {
                // Keeps the position index of a corner: "3/1/2" gives 3, stored as 2. A negative
                // index counts back from the positions read so far, so -1 after 8 positions is
                // stored as 7.
                const long i = std::stol(corner.substr(0, corner.find('/')));
                corners.push_back(
                    static_cast<std::size_t>(i > 0 ? i - 1 : static_cast<long>(out.positions.size()) + i));
            }
            out.faces.push_back(std::move(corners));
        }
    }
    return out;
}

// Reads assimp's printed report by line prefix. Quoted names count as materials only after the
// "Named Materials:" heading; without a "Faces:" line the count stays 0.
AssimpCounts assimpInfo(const std::filesystem::path& obj) {
    const auto result = testsupport::runCommand("assimp info " + testsupport::shellQuote(obj.string()) + " -r");
    AssimpCounts counts;
    counts.exitCode = result.exitCode;
    std::istringstream in(result.output);
    std::string line;
    bool named = false;
    while (std::getline(in, line)) {
        if (line.rfind("Faces:", 0) == 0)
            counts.faces = std::stoul(line.substr(6));
        else if (line.rfind("Named Materials:", 0) == 0)
            named = true;
        else if (named && line.rfind("    '", 0) == 0) {
            // Four spaces and the opening quote take up indices 0 to 4, so the name starts at 5
            // and runs to the next quote.
            const std::string name = line.substr(5, line.find('\'', 5) - 5);
            if (name != "DefaultMaterial")
                counts.materials.push_back(name);
        }
    }
    return counts;
}

// The length test comes first because the subtraction is unsigned and would wrap for a name
// shorter than the extension. With several matches, the first in the map's name order wins.
std::string key(const std::map<std::wstring, std::string>& files, const std::wstring& extension) {
    for (const auto& [name, bytes] : files)
        if (name.size() >= extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            return bytes;
    return {};
}

std::map<std::string, std::size_t> facesByDiffuseColour(const std::string& obj, const std::string& mtl) {
    std::map<std::string, std::string> colours;
    std::istringstream library(mtl);
    std::string line, material;
    // Drops the CR of a CR LF ending. Otherwise a name cut from a "usemtl" line would keep it and
    // miss the same name read word by word from the MTL text.
    auto next = [&line](std::istream& in) {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    while (next(library)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "newmtl")
            words >> material;
        else if (word == "Kd") {
            double r = 0, g = 0, b = 0;
            words >> r >> g >> b;
            char text[64];
            // The rounded text is the map key, so materials of equal colour are counted together:
            // 1 0 0 becomes "1.000 0.000 0.000".
            std::snprintf(text, sizeof text, "%.3f %.3f %.3f", r, g, b);
            colours[material] = text;
        }
    }
    std::map<std::string, std::size_t> faces;
    std::istringstream model(obj);
    while (next(model)) {
        if (line.rfind("usemtl ", 0) == 0)
            material = line.substr(7);
        else if (line.rfind("f ", 0) == 0)
            ++faces[colours.count(material) != 0 ? colours[material] : "no material " + material];
    }
    return faces;
}

} // namespace integrationtest
