#include "vistel/VistelEncoder.h"

#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

// Deflate's output does not depend on how its input is cut into writes, so a document compressed
// as it is made gives the bytes of the whole text compressed at once.
struct VistelDocumentSink::Gzip {
    explicit Gzip(std::string& out) {
        namespace io = boost::iostreams;
        // No file name, no comment and a zero time stamp: the same text always gives the same bytes.
        stream.push(io::gzip_compressor(io::gzip_params(io::zlib::default_compression)));
        stream.push(io::back_inserter(out));
    }
    boost::iostreams::filtering_ostream stream;
};

VistelDocumentSink::VistelDocumentSink(bool compress) : gzip(compress ? std::make_unique<Gzip>(bytes) : nullptr) {}

VistelDocumentSink::~VistelDocumentSink() = default;

void VistelDocumentSink::write(const char* data, std::size_t size) {
    if (gzip)
        gzip->stream.write(data, static_cast<std::streamsize>(size));
    else
        bytes.append(data, size);
}

std::string VistelDocumentSink::finish() {
    if (gzip) {
        gzip->stream.reset();
        gzip.reset();
    }
    return std::move(bytes);
}

std::string gzipCompress(const std::string& text) {
    VistelDocumentSink sink(true);
    sink.write(text.data(), text.size());
    return sink.finish();
}
