// print: appends the text form of its argument and a line feed to the run's
// print output and returns the argument itself. Doubles are printed as they
// are, NaN and infinities included.
#include "builtins/values/StringOps.h"
#include "vm/Processor.h"

#include "util/common/StringUtils.h"

vm::StringRef Processor::print(const vm::StringRef& s) {
    printOutput += *s;
    printOutput += L'\n';
    return s;
}

double Processor::print(double x) {
    util::StringUtils::formatNumber(printOutput, x);
    printOutput += L'\n';
    return x;
}

bool Processor::print(bool b) {
    printOutput += b ? L"true\n" : L"false\n";
    return b;
}

// Arrays print their text form; the same array is returned.
vm::StringArrayRef Processor::print(const vm::StringArrayRef& a) {
    values::appendPrint(printOutput, *a);
    return a;
}
vm::BoolArrayRef Processor::print(const vm::BoolArrayRef& a) {
    values::appendPrint(printOutput, *a);
    return a;
}
vm::FloatArrayRef Processor::print(const vm::FloatArrayRef& a) {
    values::appendPrint(printOutput, *a);
    return a;
}
