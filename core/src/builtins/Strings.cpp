// String builtins and the conversions to and from strings.
#include "builtins/BodySupport.h"
#include "resources/ParseNumber.h"
#include "values/SharedValues.h"
#include "vm/Processor.h"

// Both hand back the very same string.
vm::StringRef Processor::toStr(const vm::StringRef& s) {
    return s;
}
vm::StringRef Processor::sel(const vm::StringRef& s) {
    return s;
}

// The value-builtin bodies of the string family; the semantics live in builtins/values.

bool Processor::toBool(const vm::StringRef& s) {
    return values::textToBool(*s);
}
bool Processor::toBool(double x) {
    // Both 0.0 and -0.0 give false. NaN compares unequal to 0 and therefore gives true.
    return x != 0;
}
double Processor::count(const vm::StringRef& s, const vm::StringRef& sub) {
    return values::countOccurrences(*s, *sub);
}
double Processor::find(const vm::StringRef& s, const vm::StringRef& sub, double n) {
    return values::findOccurrence(*s, *sub, n);
}
double Processor::len(const vm::StringRef& s) {
    return values::length(*s);
}
vm::StringArrayRef Processor::splitString(const vm::StringRef& s, const vm::StringRef& separator) {
    values::ProcessorReports reports(*this);
    // The array limit is read from this processor on each call. The text goes on as its reference,
    // while the separator is dereferenced here.
    return values::splitString(s, *separator, values::arrayLimit(*this), reports);
}
vm::StringRef Processor::toStr(double x) {
    return values::numberText(x);
}
// An exact match for bool, so that a truth value is not converted to double and printed through
// numberText.
vm::StringRef Processor::toStr(bool x) {
    return values::boolText(x);
}
vm::StringRef Processor::toStr(const vm::BoolArrayRef& a) {
    // The reference is followed without a check, so callers must hand over an existing array; the
    // other two array overloads need the same.
    return a->toText();
}
vm::StringRef Processor::toStr(const vm::FloatArrayRef& a) {
    return a->toText();
}
vm::StringRef Processor::toStr(const vm::StringArrayRef& a) {
    return a->toText();
}
vm::StringRef Processor::substring(const vm::StringRef& s, double start, double end) {
    return values::substring(s, start, end);
}
double Processor::toFloat(bool x) {
    // Undoes toBool(double) for its two results: true becomes 1.0 and false becomes 0.0.
    return x ? 1.0 : 0.0;
}
double Processor::toFloat(const vm::StringRef& s) {
    return resources::parseNumber(*s);
}
