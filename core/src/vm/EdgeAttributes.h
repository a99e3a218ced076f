#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class Shape;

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

    EdgeAttributes(const Shape* rootShape, std::unique_ptr<BoolMap> bools, std::unique_ptr<FloatMap> floats,
                   std::unique_ptr<StringMap> strings)
        : rootShape(rootShape), bools(std::move(bools)), floats(std::move(floats)), strings(std::move(strings)) {}
    EdgeAttributes(const EdgeAttributes&) = delete;
    EdgeAttributes& operator=(const EdgeAttributes&) = delete;

    const Shape* rootShape;
    std::unique_ptr<BoolMap> bools;
    std::unique_ptr<FloatMap> floats;
    std::unique_ptr<StringMap> strings;
    std::unique_ptr<Lookup> lookup;
    std::mutex mutex;
};
