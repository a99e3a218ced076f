#pragma once

#include "moxx/Reports.h"
#include "moxx/Shape.h"

#include <string>

class Shape;
class ShapeTree;

// What a shape view reads of the tree its shape was derived in. The tree belongs to the
// generation driver, which implements these, so that a view knows the tree by name only.

// The shape's entries in the tree's tables; empty ones where the shape has none.
const moxx::Shape::LumoErrors& treeErrorsOf(const ShapeTree& tree, const ::Shape& shape);
const std::wstring& treePrintOf(const ShapeTree& tree, const ::Shape& shape);
const moxx::Reports::BoolReports& treeBoolReportsOf(const ShapeTree& tree, const ::Shape& shape);
const moxx::Reports::FloatReports& treeFloatReportsOf(const ShapeTree& tree, const ::Shape& shape);
const moxx::Reports::StringReports& treeStringReportsOf(const ShapeTree& tree, const ::Shape& shape);

// Runs the request of the host key that begins with prefix on the object at address.
void runHostRequest(const wchar_t* prefix, void* address, const ShapeTree& tree);
