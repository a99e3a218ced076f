/*
 * Holds the single out-of-line definition of this interface's destructor.
 */
#include "mox/StringBytesOutput.h"

namespace mox {

StringBytesOutput::~StringBytesOutput() = default;

} // namespace mox
