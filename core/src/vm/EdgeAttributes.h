#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class Shape;
namespace util {
class Mesh;
}

// The per-edge values of the initial shape's "/edgeattr/" attributes, one map per value type,
// each absent when no key of that type was given. The edge-attribute builtins build their lookup
// structure lazily, under the holder's mutex.
class EdgeAttributes {
public:
    using BoolMap = std::unordered_map<std::wstring, std::vector<std::uint8_t>>;
    using FloatMap = std::unordered_map<std::wstring, std::vector<double>>;
    using StringMap = std::unordered_map<std::wstring, std::vector<std::shared_ptr<const std::wstring>>>;

    // The lazily built structure of the edge-attribute builtins.
    class Lookup {
    public:
        virtual ~Lookup() = default;
    };

    // One piece of an initial-shape edge in the local frame of a query: x in front of the shape,
    // y along it.
    struct EdgeSegment {
        struct Point {
            float x, y;
        };
        std::uint64_t edge;
        Point start, end;
    };
    // Ordered by start height, so equal totals are decided the same way every run.
    using SegmentMap = std::map<float, EdgeSegment>;

    EdgeAttributes(const Shape* rootShape, std::unique_ptr<BoolMap> bools, std::unique_ptr<FloatMap> floats,
                   std::unique_ptr<StringMap> strings)
        : rootShape(rootShape), bools(std::move(bools)), floats(std::move(floats)), strings(std::move(strings)) {}
    EdgeAttributes(const EdgeAttributes&) = delete;
    EdgeAttributes& operator=(const EdgeAttributes&) = delete;

    // The value of the edge under the shape (builtins/edgeattrs/EdgeMatching.cpp): false, 0 or
    // the empty text when the name was not given for that type or no edge with a value is found.
    bool getBool(const Shape& shape, const std::wstring& name);
    double getFloat(const Shape& shape, const std::wstring& name);
    std::wstring getString(const Shape& shape, const std::wstring& name);
    // The pieces of initial-shape edges under the shape, one per start height.
    void findEdgeSegments(const Shape& shape, SegmentMap& out);
    // The initial shape's meshes in one mesh in object space, made once under the mutex.
    const util::Mesh& getRootMesh();

    const Shape* rootShape;
    std::unique_ptr<BoolMap> bools;
    std::unique_ptr<FloatMap> floats;
    std::unique_ptr<StringMap> strings;
    std::unique_ptr<Lookup> lookup;
    std::mutex mutex;
};
