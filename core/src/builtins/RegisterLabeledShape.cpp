// Labelled copies of shapes for the occlusion and context queries, taken over by the shape tree
// after the rule run.
#include "vm/Processor.h"

#include "shape/Shape.h"

#include <memory>

void Processor::registerLabeledShape(const std::wstring& label) {
    const Shape& shape = *shapeStack.back();
    if (!shape.hasGeometryElements())
        return;
    // The copy draws no seed: registering must not change the random stream of the shape.
    occluderShapes[label].push_back(std::make_unique<Shape>(shape, false));
}
