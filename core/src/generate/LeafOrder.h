#pragma once

class ShapeTree;

// Puts the leaves of a tree whose ids are final into the order a derivation without workers
// appends them: stably by the id of the shape whose rule run made the leaf. A run that failed or
// met an unknown rule makes its own shape a leaf; a sound run without successors makes its
// working copy, a child of the running shape, the leaf. Workers finish runs in any order, so
// without this the leaf order would change from one derivation to the next.
void orderLeavesByMakingRun(ShapeTree& tree);
