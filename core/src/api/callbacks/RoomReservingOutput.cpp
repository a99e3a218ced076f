/*
 * Gives the interface's virtual destructor its one definition outside the header.
 */
#include "mox/RoomReservingOutput.h"

namespace mox {

RoomReservingOutput::~RoomReservingOutput() = default;

} // namespace mox
