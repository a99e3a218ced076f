#include "builtins/split/ResolveSplitPattern.h"

#include "builtins/split/SSplitNode.h"

// Local edits that address single repetitions are not unrolled yet: every pattern gets the plain
// layout, under which an edit reaches all repetitions of its repeat alike.
std::unique_ptr<RX::SSplitNode> resolveSplitPattern(Processor& processor, RX::SSplitNode& top, double length) {
    top.layOut(processor, length);
    return nullptr;
}
