#pragma once

#include "moxx/HostRecords.h"

#include <string>
#include <vector>

class ShapeTree;

// The four requests a host makes through the blind data of a finished shape.

// Every leaf mesh of the tree to the host's renderer, converted on the request's workers.
void addShapeTreeToRenderer(const ShapeTree& tree, TreeRenderRequest& request);
// Decorations of the selected shapes, on the calling thread.
void addShapesToRenderer(const ShapeTree& tree, DecorationRenderRequest& request);
// The tree as flat arrays.
void extractShapeTree(const ShapeTree& tree, ShapeTreeExtraction& target);
// Cleared, then the names of the rule attributes the derivation read.
void extractAttributesUsage(const ShapeTree& tree, std::vector<std::wstring>& names);
