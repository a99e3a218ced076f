#pragma once

#include "moxx/ShapeIterator.h"

#include <memory>

class ShapeTree;

// The leaves of tree in the order of its leaf list; the views hold tree as given.
std::shared_ptr<moxx::LeafIterator> createLeafIterator(std::shared_ptr<ShapeTree> tree);
