#pragma once

#include <cstdint>

class Processor;
class RuleMethodTable;
class Shape;
class ShapeTree;
struct EnvironmentSettings;

// Takes what one finished rule run of shape produced into the tree: a failed run or an unknown
// rule makes the shape a leaf; a sound run adds its successors (queued) or its working copy (a
// leaf), its occluder shapes, its occlusion-query flag, its local-edit record and its tables.
// util::RuntimeErrorST when the machine's shape stack still holds more than one shape.
void mergeFinishedRun(ShapeTree& tree, Processor& machine, Shape* shape, const RuleMethodTable& methods);

// The depth and width limits after a merged run of shape: a limit passed adds its error record to
// the shape and sets abort; once abort is set, the queue is emptied ("NIL" shapes removed, the
// others kept as derived and childless).
void enforceDerivationLimits(ShapeTree& tree, Shape* shape, const EnvironmentSettings& settings, bool& abort);
