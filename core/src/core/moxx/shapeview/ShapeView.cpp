#include "moxx/AssetError.h"
#include "moxx/LumoError.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/URI.h"

// Out-of-line members of the shape view, its iterator and the error records, so that each has
// one exported home in the core.
namespace moxx {

Shape::Shape() = default;
Shape::Shape(const Shape&) = default;
Shape::~Shape() = default;

ShapeIterator::ShapeIterator() = default;
ShapeIterator::ShapeIterator(const ShapeIterator&) = default;
ShapeIterator& ShapeIterator::operator=(const ShapeIterator&) = default;
ShapeIterator::~ShapeIterator() = default;

LumoError::LumoError(std::int32_t level, std::int32_t methodId, std::int32_t pc, const std::wstring& message)
    : level(level), methodId(methodId), pc(pc), message(message) {}

LumoError::~LumoError() = default;

AssetError::AssetError(std::int32_t level, const std::wstring& key, const std::shared_ptr<URI>& uri,
                       const std::wstring& message)
    : level(level), key(key), uri(uri ? uri : URI::create()), message(message) {}

AssetError::~AssetError() = default;

} // namespace moxx
