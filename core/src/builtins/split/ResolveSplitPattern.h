#pragma once

#include <memory>

class Processor;

namespace RX {
class SSplitNode;
}

// Lays the split pattern `top` out over the length. A null result means top itself holds the
// layout; otherwise the caller collects the leaves from the node it receives.
std::unique_ptr<RX::SSplitNode> resolveSplitPattern(Processor& processor, RX::SSplitNode& top, double length);
