#include "moxx/StringBytesOutput.h"

namespace moxx {

StringBytesOutput::~StringBytesOutput() = default;

} // namespace moxx
