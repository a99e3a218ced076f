#include "util/common/MappedListRoom.h"

// In the core only: MappedListRoom.cpp is compiled into both libraries, and a thread-local
// variable in the plug-in would be one more dynamic TLS block for every thread.
namespace util {

namespace {
thread_local bool listsMapped = false;
} // namespace

bool listsMappedOnThisThread() {
    return listsMapped;
}

ListsMappedHere::ListsMappedHere() : before(listsMapped) {
    listsMapped = true;
}

ListsMappedHere::~ListsMappedHere() {
    listsMapped = before;
}

} // namespace util
