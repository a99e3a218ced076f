#pragma once

#include "mox/API.h"

#include <cstddef>
#include <memory>

namespace moxx {

class LeafIterator;

// The part of an encoder's work on one initial shape that depends only on that shape's tree: the
// request may run it on a worker right after the worker derived the tree, ahead of the shape's
// turn, and hands the result to the encoder at its turn (GenerateContext::takePrepared). prepare
// must not touch anything the encoder changes between shapes, nor keep the leaves' views in its
// result: the tree may be freed once the request has moved on.
class MOX_CORE_API ShapePreparation {
public:
    virtual ~ShapePreparation();
    // Called at most once per initial shape, on any of the request's threads.
    virtual std::shared_ptr<void> prepare(LeafIterator& leaves, std::size_t initialShapeIndex) const = 0;

    ShapePreparation(const ShapePreparation&) = delete;
    ShapePreparation& operator=(const ShapePreparation&) = delete;

protected:
    ShapePreparation();
};

} // namespace moxx
