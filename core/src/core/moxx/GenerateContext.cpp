/*
 * Defines the context's constructor and destructor, both with default behaviour.
 */
#include "moxx/GenerateContext.h"

namespace moxx {

GenerateContext::GenerateContext() = default;
GenerateContext::~GenerateContext() = default;

} // namespace moxx
