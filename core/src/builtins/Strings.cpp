// String builtins and the conversions to and from strings.
#include "vm/Processor.h"

// Both hand back the very same string.
vm::StringRef Processor::toStr(const vm::StringRef& s) {
    return s;
}
vm::StringRef Processor::sel(const vm::StringRef& s) {
    return s;
}
