/*
 * Collects the document's bytes, either plain or through a piecewise gzip compressor that writes
 * into the same string. Callers write, may run other work beside the compression, and call finish
 * once at the end.
 */
#include "vistel/VistelEncoder.h"

#include "common/DeflatePieces.h"

#include <utility>

VistelDocumentSink::VistelDocumentSink(bool compress, moxx::EncodeTasks& tasks)
    : tasks(tasks),
      gzip(compress ? std::make_unique<common::DeflatePieces>(bytes, tasks, "Vistel: gzip compression failed")
                    : nullptr) {}

VistelDocumentSink::~VistelDocumentSink() = default;

void VistelDocumentSink::write(const char* data, std::size_t size) {
    if (gzip)
        gzip->write(data, size);
    else
        bytes.append(data, size);
}

void VistelDocumentSink::runBeside(std::size_t count, const std::function<void(std::size_t)>& piece) {
    // Read once, so the index split stays fixed during the run: with 3 waiting and a count of 2,
    // indices 0 to 2 compress and 3 and 4 become piece(0) and piece(1).
    const std::size_t waiting = gzip ? gzip->waiting() : 0;
    // The pieces to compress first: they are the longest.
    tasks.run(waiting + count, [&](std::size_t i) {
        if (i < waiting)
            gzip->compressWaiting(i);
        else
            piece(i - waiting);
    });
    if (gzip)
        gzip->appendCompressed();
}

std::string VistelDocumentSink::finish() {
    if (gzip) {
        gzip->finish();
        // The compressor refers to bytes, so it goes before the string is moved out.
        gzip.reset();
    }
    return std::move(bytes);
}

std::string gzipCompress(const std::string& text) {
    VistelDocumentSink sink(true, moxx::EncodeTasks::onCallingThread());
    sink.write(text.data(), text.size());
    return sink.finish();
}
