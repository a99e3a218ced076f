// Array builtins: conversions between the array kinds and the array functions.
#include "vm/Processor.h"

// The conversions of an array to its own kind hand back the very same array.
vm::FloatArrayRef Processor::floatArray(const vm::FloatArrayRef& a) {
    return a;
}
vm::BoolArrayRef Processor::boolArray(const vm::BoolArrayRef& a) {
    return a;
}
vm::StringArrayRef Processor::stringArray(const vm::StringArrayRef& a) {
    return a;
}

double Processor::sum(const vm::FloatArrayRef& a) {
    // In storage order into one double, no reordering.
    double total = 0.0;
    if (a->size() == 0)
        return total;
    for (const double value : a->getData())
        total += value;
    return total;
}
