// TImage files of the plug-in's exported raster image classes, as a host reads them: the input is
// the file; an image read from it is then written as a blob. The maximum error comes from the
// input's length so that the lossless, the exact-integer and the quantising paths all run.
#include "vask/CntZImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One scratch file per process: the reader takes a file stream.
const std::string& scratchPath() {
    static const std::string path = [] {
        char name[] = "/tmp/mox-fuzz-vask.XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        std::atexit([] { std::remove(scratchPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The classes report refusals on standard output; the fuzzer's own output stays readable.
    static const bool quiet = [] {
        std::cout.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    {
        std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CntZImage image;
    if (!image.read(scratchPath()))
        return 0;
    static const double ERRORS[] = {0.0, 0.5, 0.1};
    const double maxError = ERRORS[size % 3];
    const unsigned int bytes = image.computeNumBytesNeededToWrite(maxError, false);
    if (bytes == 0)
        return 0;
    std::vector<unsigned char> blob(bytes + CntZImage::numExtraBytesToAllocate());
    unsigned char* cursor = blob.data();
    if (image.write(&cursor, maxError, true, false) && cursor != blob.data() + bytes)
        std::abort();
    return 0;
}
