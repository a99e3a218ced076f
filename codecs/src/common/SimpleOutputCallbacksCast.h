#pragma once

namespace mox {
class Callbacks;
class SimpleOutputCallbacks;
} // namespace mox

namespace common {

// The encoder's callbacks as output callbacks; StatusException 27 ("Illegal callback object.") for
// any other callback object, also for none.
mox::SimpleOutputCallbacks& toSimpleOutputCallbacks(mox::Callbacks* callbacks);

} // namespace common
