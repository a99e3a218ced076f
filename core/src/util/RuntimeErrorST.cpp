/*
 * Builds the error from a narrow or a wide message, converting the wide one first, and stores the
 * text StackTrace returns at that moment.
 */
#include "util/RuntimeErrorST.h"

#include "util/StackTrace.h"
#include "util/common/StringUtils.h"

namespace util {

RuntimeErrorST::RuntimeErrorST(const std::string& message)
    : std::runtime_error(message), stackTrace(StackTrace::instance().getText()) {}

RuntimeErrorST::RuntimeErrorST(const std::wstring& message)
    : std::runtime_error(StringUtils::toOSNarrow(message)), stackTrace(StackTrace::instance().getText()) {}

RuntimeErrorST::~RuntimeErrorST() = default;

} // namespace util
