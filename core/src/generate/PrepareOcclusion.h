#pragma once

#include <cstdint>
#include <string>
#include <vector>

class InterOccluder;
class IntraOccluder;
class Shape;
class ShapeTree;

// One model of the inter occluder from the tree's final shapes and labelled copies; its handle,
// 0 when nothing occludes.
std::uint64_t prepareInterOcclusion(const ShapeTree& tree, InterOccluder& occluder, const std::wstring& name);

// Fills the intra occluder from the tree's final shapes and labelled copies and gives every shape
// that asked an intra question its exclusion list: the labelled copies of its ancestors, and its
// own parts (final occluding shapes below it and copies registered below it). Returns the asking
// shapes in ascending id order.
std::vector<Shape*> prepareIntraOcclusion(const ShapeTree& tree, IntraOccluder& occluder);
