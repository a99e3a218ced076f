/*
 * Narrows the callbacks at run time; dynamic_cast turns null into null, so one check covers absent
 * and unsuitable objects.
 */
#include "common/SimpleOutputCallbacksCast.h"

#include "mox/Callbacks.h"
#include "moxx/StatusException.h"

namespace common {

mox::SimpleOutputCallbacks& toSimpleOutputCallbacks(mox::Callbacks* callbacks) {
    auto* output = dynamic_cast<mox::SimpleOutputCallbacks*>(callbacks);
    if (output == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    return *output;
}

} // namespace common
