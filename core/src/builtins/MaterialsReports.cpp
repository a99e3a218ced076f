// Report builtins: each appends (name, value) to the processor's list of the value's type, in
// call order; equal names are kept side by side. The float form takes its value unchecked, so
// NaN and infinities are recorded as they are.
#include "vm/Processor.h"

void Processor::report(const vm::StringRef& name, bool value) {
    boolReports.emplace_back(name, value);
}

void Processor::report(const vm::StringRef& name, const vm::StringRef& value) {
    stringReports.emplace_back(name, value);
}

void Processor::report(const vm::StringRef& name, double value) {
    floatReports.emplace_back(name, value);
}
