#include "vistel/VistelEncoder.h"

#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

std::string gzipCompress(const std::string& text) {
    namespace io = boost::iostreams;
    std::string out;
    io::filtering_ostream stream;
    // No file name, no comment and a zero time stamp: the same text always gives the same bytes.
    stream.push(io::gzip_compressor(io::gzip_params(io::zlib::default_compression)));
    stream.push(io::back_inserter(out));
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.reset();
    return out;
}
