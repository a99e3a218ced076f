#pragma once

// GDAL's own reader of shape buffer records (OGRCreateFromShapeBin, exported by libgdal, whose
// header is not installed): what it makes of our bytes, as polygons with their rings, or points.

#include <ogr_api.h>
#include <ogr_geometry.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);

namespace sbtest {

using Point3 = std::array<double, 3>;
using Ring = std::vector<Point3>;

struct OutsidePolygon {
    Ring outer;
    std::vector<Ring> inner;
};

struct OutsideRecord {
    OGRErr error = OGRERR_FAILURE;
    std::string wkt;
    std::vector<OutsidePolygon> polygons; // triangles too
    std::vector<Ring> lines;
    Ring points;
    // Whether every inner ring lies within its polygon's outer ring, as GDAL judges it.
    bool holesInside = true;
};

inline Ring ringPoints(OGRGeometryH ring) {
    Ring out;
    for (int i = 0; i < OGR_G_GetPointCount(ring); ++i) {
        Point3 p{};
        OGR_G_GetPoint(ring, i, &p[0], &p[1], &p[2]);
        out.push_back(p);
    }
    return out;
}

inline void collect(OGRGeometryH g, OutsideRecord& out) {
    const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(g));
    if (type == wkbPolygon || type == wkbTriangle) {
        OutsidePolygon polygon;
        polygon.outer = ringPoints(OGR_G_GetGeometryRef(g, 0));
        for (int r = 1; r < OGR_G_GetGeometryCount(g); ++r) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(g, r);
            polygon.inner.push_back(ringPoints(ring));
            // A polygon of the inner ring alone must lie within the outer ring's polygon.
            OGRGeometryH outerPolygon = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometry(outerPolygon, OGR_G_GetGeometryRef(g, 0));
            OGRGeometryH innerPolygon = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometry(innerPolygon, ring);
            if (!OGR_G_Within(innerPolygon, outerPolygon))
                out.holesInside = false;
            OGR_G_DestroyGeometry(outerPolygon);
            OGR_G_DestroyGeometry(innerPolygon);
        }
        out.polygons.push_back(polygon);
    } else if (type == wkbLineString) {
        out.lines.push_back(ringPoints(g));
    } else if (type == wkbPoint) {
        out.points.push_back({OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), OGR_G_GetZ(g, 0)});
    } else {
        for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i)
            collect(OGR_G_GetGeometryRef(g, i), out);
    }
}

inline OutsideRecord readWithGDAL(const std::vector<std::uint8_t>& bytes) {
    OutsideRecord out;
    std::vector<std::uint8_t> copy = bytes;
    OGRGeometry* geometry = nullptr;
    out.error = OGRCreateFromShapeBin(copy.data(), &geometry, static_cast<int>(copy.size()));
    if (geometry == nullptr)
        return out;
    char* wkt = nullptr;
    geometry->exportToWkt(&wkt);
    out.wkt = wkt != nullptr ? wkt : "";
    CPLFree(wkt);
    collect(OGRGeometry::ToHandle(geometry), out);
    OGRGeometryFactory::destroyGeometry(geometry);
    return out;
}

} // namespace sbtest
