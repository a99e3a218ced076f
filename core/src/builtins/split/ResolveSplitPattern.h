#pragma once

#include <memory>

class Processor;

namespace RX {
class SSplitNode;
}

// Lays the split pattern `top` out over the length. A null result means top itself holds the
// layout (no tracker, or no local edit below the split's tracker node); otherwise the caller
// collects the leaves from the returned private copy, which owns the shapes the successors are
// copied from, and keeps it until they are made.
std::shared_ptr<RX::SSplitNode> resolveSplitPattern(Processor& processor, RX::SSplitNode& top, double length);
