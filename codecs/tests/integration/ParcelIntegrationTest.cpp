// The area split end to end: the host's L footprint (area 300) split into four parcels of a
// quarter each, every parcel extruded by 10, generated with 0 and 4 workers through the codecs
// plug-in's OBJ encoder. assimp reads the file; CGAL finds each parcel a closed, outward body of
// volume 750.
#include "BuildingModelCheck.h"
#include "IntegrationGenerate.h"

#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/ParcelRule.h"
#include "testsupport/StartedLibrary.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace integrationtest;

struct Library : testsupport::StartedLibrary {
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

// The encoder writes the leaves into one mesh, each leaf's faces in a run: the OBJ text cut into
// runs of faces that each close up (every edge met once in each direction), each run an OBJ text
// of its own with only the positions it uses. Faces left open at the end make a last run.
std::vector<std::string> closedRunsOf(const std::string& obj) {
    const ObjPolygons all = readObjPolygons(obj);
    std::vector<std::string> out;
    std::set<std::pair<Point, Point>> open;
    std::map<Point, std::size_t> renumbered;
    std::ostringstream positions, faces;
    positions.precision(17);
    for (std::size_t f = 0; f < all.faces.size(); ++f) {
        const std::vector<std::size_t>& corners = all.faces[f];
        faces << "f";
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Point& a = all.positions[corners[k]];
            const Point& b = all.positions[corners[(k + 1) % corners.size()]];
            if (open.erase({b, a}) == 0)
                open.insert({a, b});
            const auto [it, added] = renumbered.emplace(a, renumbered.size() + 1);
            if (added)
                positions << "v " << a[0] << " " << a[1] << " " << a[2] << "\n";
            faces << " " << it->second;
        }
        faces << "\n";
        if (open.empty() || f + 1 == all.faces.size()) {
            out.push_back(positions.str() + faces.str());
            positions.str("");
            faces.str("");
            renumbered.clear();
            open.clear();
        }
    }
    return out;
}

TEST(ParcelIntegration, AnLFootprintIntoFourClosedParcelsOfAQuarterEach) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const Footprint l = lFootprint();
    const std::vector<std::uint8_t> rule = testsupport::lbc::assemble(testsupport::PARCEL_RULE);
    std::map<std::wstring, std::string> reference;
    for (std::int32_t workers : {0, 4}) {
        SCOPED_TRACE(workers);
        testsupport::TempDir dir;
        Model model;
        ASSERT_FALSE(generateAndRead(rule, l, workers, reference, dir.path(), model).empty());
        const std::vector<std::string> parcels = closedRunsOf(key(model.files, L".obj"));
        ASSERT_EQ(parcels.size(), 4u);
        for (std::size_t i = 0; i < parcels.size(); ++i) {
            SCOPED_TRACE(i);
            const std::filesystem::path file = dir.path() / ("parcel" + std::to_string(i) + ".obj");
            std::ofstream(file) << parcels[i];
            const MeshVerdict verdict = judgeWithCGAL(file);
            ASSERT_TRUE(verdict.read);
            EXPECT_TRUE(verdict.closed);
            EXPECT_TRUE(verdict.outward);
            EXPECT_NEAR(verdict.volume, 750.0, 1e-3);
        }
    }
}

} // namespace
