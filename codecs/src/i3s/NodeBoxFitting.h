#pragma once

namespace moxx {
class EncodeTasks;
}

namespace i3s {

class TreeNode;

// Fits every oriented box of the tree below root, level by level from the deepest, each level's
// nodes in pieces on tasks (on the calling thread without). A fit depends only on its node and
// its children, so the boxes are those the documents would fit one by one.
void fitNodeBoxes(TreeNode& root, moxx::EncodeTasks* tasks);

} // namespace i3s
