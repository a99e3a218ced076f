// convexify end to end: "Lot --> convexify() extrude(3)" on the sample L and on a square with a
// square courtyard, generated with 0 and 4 workers through the OBJ encoder; assimp reads the
// files, the top faces read back are convex (CGAL) and cover the footprint's area (Boost.Geometry).
#include "IntegrationGenerate.h"

#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/StartedLibrary.h"
#include "testsupport/TempDir.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using namespace integrationtest;

// Assembles a small rule around the given convexify instructions, generates models from it and
// compares the top faces with the footprint. The expected area comes from the footprint through
// Boost.Geometry, the measured one from the OBJ text through CGAL, so the two sides share no
// geometry code. Both work in the plane of x and z, with the height y dropped. The argument must
// hold whole instruction lines, each ending in a newline, because it is pasted into the method's
// code.
std::vector<std::uint8_t> convexifyRule(const std::string& convexify) {
    return testsupport::lbc::assemble(
        "class Convexify\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\n"
        "method public static Lot ()V\n  is-rule\n  startrule\n  code\n" +
        convexify +
        "    ldc2_w 3.0\n    invokestatic builtin:extrude(D)V\n    return\n  end\nend\n"
        "method public static _$init ()V\n  code\n    return\n  end\nend\n");
}

// The footprint's area by Boost.Geometry (x, z of its first face, the other faces as holes).
double footprintArea(const Footprint& f) {
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<double>;
    bg::model::polygon<Point> p;
    // The corner index runs on across faces and is not reset: with face counts 4 and 4, the outer
    // ring takes indices 0 to 3 and the hole takes 4 to 7.
    std::size_t corner = 0;
    for (std::size_t face = 0; face < f.faceCounts.size(); ++face) {
        auto& ring = face == 0 ? p.outer() : (p.inners().emplace_back(), p.inners().back());
        for (std::uint32_t k = 0; k < f.faceCounts[face]; ++k, ++corner)
            ring.push_back(Point(f.coords[3 * f.indices[corner]], f.coords[3 * f.indices[corner] + 2]));
    }
    // The rings are filled unclosed and in the footprint's own direction. Correcting them closes
    // each ring and orients outer ring and holes oppositely, without which the area could come out
    // negative or the holes be added.
    bg::correct(p);
    return bg::area(p);
}

// The faces of an OBJ text whose corners all lie at height y, as (x, z) rings.
std::vector<std::vector<std::array<double, 2>>> facesAtHeight(const std::string& obj, double y) {
    const ObjPolygons polygons = readObjPolygons(obj);
    std::vector<std::vector<std::array<double, 2>>> faces;
    for (const std::vector<std::size_t>& f : polygons.faces) {
        std::vector<std::array<double, 2>> ring;
        bool level = true;
        for (std::size_t i : f) {
            const auto& p = polygons.positions[i];
            // One corner off the height rules out the whole face. A wall from 0 to 3 has corners
            // at 3 but is dropped for those at 0, and so is the bottom.
            level = level && std::fabs(p[1] - y) < 1e-4;
            ring.push_back({p[0], p[2]});
        }
        if (level)
            faces.push_back(ring);
    }
    return faces;
}

struct Library : testsupport::StartedLibrary {
    // The empty wide literal joins with the narrow one from the macro, which makes the whole path
    // a wide string.
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

TEST(ConvexifyIntegration, TopFacesAreConvexAndCoverTheFootprint) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    struct Case {
        const char* name;
        Footprint footprint;
        std::string convexify;
        std::size_t topFaces; // 0: more than one, not counted
        bool convex;
    };
    // The last case runs the same L with a tolerance of 0.5 and expects it to stay in one piece,
    // so its single top face must be non-convex. It shows that the convex results of the other
    // cases come from the cutting.
    const Case cases[] = {
        {"the L", lFootprint(), "    invokestatic builtin:convexify()V\n", 2, true},
        {"the courtyard", courtyardFootprint(), "    invokestatic builtin:convexify()V\n", 0, true},
        {"the L within 0.5", lFootprint(), "    ldc2_w 0.5\n    invokestatic builtin:convexify(D)V\n", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> rule = convexifyRule(c.convexify);
        // One reference serves both worker counts of a case and starts empty for the next case,
        // whose files differ.
        std::map<std::wstring, std::string> reference;
        for (std::int32_t workers : {0, 4}) {
            SCOPED_TRACE(workers);
            testsupport::TempDir dir;
            Model model;
            ASSERT_FALSE(generateAndRead(rule, c.footprint, workers, reference, dir.path(), model).empty());

            // The rule extrudes by 3 from the ground, so the top faces are those at height 3.
            const auto tops = facesAtHeight(key(model.files, L".obj"), 3.0);
            if (c.topFaces > 0) {
                EXPECT_EQ(tops.size(), c.topFaces);
            } else {
                EXPECT_GT(tops.size(), 1u);
            }
            double area = 0.0;
            for (const auto& ring : tops) {
                std::vector<K::Point_2> points;
                for (const auto& p : ring)
                    points.emplace_back(p[0], p[1]);
                // The expectation applies to every top face, so a single non-convex piece fails a
                // convex case.
                EXPECT_EQ(CGAL::is_convex_2(points.begin(), points.end(), K()), c.convex);
                // The signed area depends on the ring's direction, and a face looking up runs
                // clockwise once y is dropped. Absolute values keep the pieces adding up: the two
                // parts of the L must together give 300.
                area += std::fabs(CGAL::polygon_area_2(points.begin(), points.end(), K()));
            }
            // A gap between the pieces would make the sum too small and an overlap too large, so
            // the total checks what the convexity test cannot.
            EXPECT_NEAR(area, footprintArea(c.footprint), 1e-3);
        }
    }
}

} // namespace
