#pragma once

// Patterns built in C++ and a processor inside a running rule call for the split tests.
#include "builtins/split/SSplitNode.h"
#include "testsupport/RuleRunner.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace splittest {

std::shared_ptr<RX::SNLeaf> leaf(std::int32_t scale, double value, std::int32_t opSeq = -1);
// A group (repeated or not) holding the parts in order.
std::shared_ptr<RX::SSplitNode> group(bool repeat, const std::vector<std::shared_ptr<RX::SSplitNode>>& parts,
                                      std::int32_t scale = RX::RATIO, double value = 1.0);

// The sizes of the records of the top laid out over the length.
std::vector<double> layOut(Processor& p, RX::SSplitNode& top, double length);

// Prepares r's processor as inside a call of Start()V on a copy of r's shape and returns it.
Processor& insideStart(testsupport::RuleRunner& r);

// The processor's warnings and errors, texts only (narrow), in order.
std::vector<std::string> ruleMessages(const Processor& p);

} // namespace splittest
