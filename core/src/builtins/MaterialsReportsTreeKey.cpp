#include "vm/Processor.h"

#include "shape/Shape.h"

#include <algorithm>
#include <string>
#include <vector>

// The running shape's path from the root, each child index followed by ";". The driver hands a
// run its shape's path when the rule file asks for keys, so no worker reads the children lists
// while the request's thread changes them; a run outside the driver walks the tree itself.
vm::StringRef Processor::getTreeKey() {
    std::vector<std::int32_t> path = runShapePath;
    if (path.empty() && predecessorShape != nullptr) {
        for (const Shape* s = predecessorShape; s->parent != nullptr; s = s->parent) {
            const auto& siblings = s->parent->children;
            path.push_back(
                static_cast<std::int32_t>(std::find(siblings.begin(), siblings.end(), s) - siblings.begin()));
        }
        path.push_back(0);
        std::reverse(path.begin(), path.end());
    }
    std::wstring key;
    for (std::int32_t index : path)
        key += std::to_wstring(index) + L";";
    return std::make_shared<const std::wstring>(std::move(key));
}
