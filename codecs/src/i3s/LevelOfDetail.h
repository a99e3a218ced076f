#pragma once

namespace moxx {
class EncodeTasks;
}

namespace i3s {

class TreeNode;

// Turns a tree whose leaves hold the geometry into a mesh pyramid, bottom-up: inner nodes take
// a copy of their children's geometry cut to the node budget, redundant subtrees deep enough
// are pruned and intermediate levels are inserted where detail grows too fast.
void finalise(TreeNode& node);
// As finalise, the subtrees under the first level of enough nodes side by side on tasks' threads
// (none: the calling thread); the output does not depend on it.
void finalise(TreeNode& node, moxx::EncodeTasks* tasks);
void mergeChildContent(TreeNode& node);
void reduceContent(TreeNode& node);
void insertIntermediateLevels(TreeNode& node);

double geometricError(const TreeNode& node);
// Cached on first use; 0 without a shared resource or a used atlas slot.
double getTexelSize(TreeNode& node);
double screenThreshold(TreeNode& node);
// The finer of 1 / geometric error and 1 / texel size.
double detail(TreeNode& node);

} // namespace i3s
