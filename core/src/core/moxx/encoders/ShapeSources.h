#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace moxx {
class AssetError;
class ShapeIterator;
} // namespace moxx

// What the core encoders iterate for one initial shape, made on demand inside their error
// handling so that a failure to make it is handled like any other failure of encode.
using ShapeSource = std::function<std::shared_ptr<moxx::ShapeIterator>()>;
// The shapes with rule errors; fills the asset errors of the initial shape when it is made.
using ErrorShapeSource =
    std::function<std::shared_ptr<moxx::ShapeIterator>(std::vector<std::shared_ptr<moxx::AssetError>>& assetErrors)>;
