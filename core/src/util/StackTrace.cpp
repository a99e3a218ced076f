/*
 * Hands out one shared object whose text is a fixed placeholder.
 */
#include "util/StackTrace.h"

namespace util {

StackTrace& StackTrace::instance() {
    static StackTrace trace;
    return trace;
}

std::string StackTrace::getText() const {
    return "<Stacktrace not available>";
}

} // namespace util
