#include "FuzzSupport.h"

#include "mox/Init.h"
#include "mox/Log.h"
#include "moxx/URIUtils.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void startLibrary() {
    static const mox::Object* library = [] {
        const wchar_t* paths[] = {MOX_FUZZ_ADAPTORS_DIR, MOX_FUZZ_CODECS_DIR};
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        const mox::Object* started = mox::init(paths, 2, mox::LOG_NONE, &status);
        if (started == nullptr) {
            std::fprintf(stderr, "the library does not start: status %d\n", static_cast<int>(status));
            std::abort();
        }
        return started;
    }();
    (void)library;
}

std::wstring memoryURI(const std::uint8_t* data, std::size_t size, const std::wstring& extension) {
    return moxx::URIUtils::createMemoryURI(data, size, extension)->getWideString();
}

} // namespace fuzz

// libFuzzer calls this before the first input: the library's start-up allocations (plug-in
// factories and tables kept for the process) then lie outside every run's leak check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startLibrary();
    return 0;
}
