#pragma once

#include "values/Array.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RX {
class SplitNode;
class SSplitNode;
} // namespace RX

// The object kinds a reference operand can carry, and the C++ types the builtin bodies see.
// A reference on the operand stack keeps its class beside the pointer, so nothing is ever cast
// without a check.
namespace vm {

enum class RefClass : std::uint8_t {
    Null = 0,
    String,            // std::wstring
    FloatArray,        // RX::FloatArray
    BoolArray,         // RX::BoolArray
    StringArray,       // RX::StringArray
    SplitNode,         // RX::SplitNode
    Enum,              // LBC::Enum
    PlainBools,        // "[Z": PlainArray<std::uint8_t>
    PlainInts,         // "[I": PlainArray<std::int32_t>
    PlainDoubles,      // "[D": PlainArray<double>
    PlainStrings,      // "[Ljava/lang/String;": PlainArray<StringRef>
    PlainFloatArrays,  // "[Lcom/vorn/rx/FloatArray;": PlainArray<FloatArrayRef>
    PlainBoolArrays,   // "[Lcom/vorn/rx/BoolArray;": PlainArray<BoolArrayRef>
    PlainStringArrays, // "[Lcom/vorn/rx/StringArray;": PlainArray<StringArrayRef>
};

using StringRef = std::shared_ptr<const std::wstring>;
using FloatArrayRef = std::shared_ptr<const RX::FloatArray>;
using BoolArrayRef = std::shared_ptr<const RX::BoolArray>;
using StringArrayRef = std::shared_ptr<const RX::StringArray>;
using SplitNodeRef = std::shared_ptr<RX::SplitNode>;

// The mutable arrays built by the array instructions (newarray, anewarray) and stored into by
// the array-store instructions; only `_$createArray` takes them.
template <typename T> using PlainArray = std::vector<T>;
template <typename T> using PlainArrayRef = std::shared_ptr<PlainArray<T>>;

// A reference operand: the shared object and its class. A null pointer always has class Null.
struct TypedRef {
    std::shared_ptr<void> ptr;
    RefClass cls = RefClass::Null;
};

} // namespace vm
