#pragma once

#include "moxx/StreamAdaptor.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace resources {

// Streams the bytes a memory URI names, in place: the stream reads the caller's block, which must
// stay valid and unchanged until the stream is destroyed. The fragment items "off" and "len"
// (decimal) narrow the block to a window; a URI with a fragment needs both.
class MemoryAdaptor : public moxx::StreamAdaptor {
public:
    MemoryAdaptor();
    ~MemoryAdaptor() override;

    // Throws std::invalid_argument (std::out_of_range) for a URI that names no block, and
    // moxx::StatusException 16 for a bad window or a block that wraps around the address space.
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override;
    void destroyStream(std::istream* stream) override;
};

class MemoryAdaptorFactory : public moxx::StreamAdaptorFactory {
public:
    static const std::wstring ID;
    static const std::wstring NAME;
    static const std::wstring DESCRIPTION;

    MemoryAdaptorFactory();
    ~MemoryAdaptorFactory() override;

    moxx::Extension* create() override;
    const std::wstring& getID() const override { return ID; }
    const std::wstring& getName() const override { return NAME; }
    const std::wstring& getDescription() const override { return DESCRIPTION; }
    // The scheme is exactly "memory".
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};

// The window of a memory URI inside its block: offset and length, never leaving the block.
struct MemoryWindow {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
};
MemoryWindow memoryWindow(const std::shared_ptr<moxx::URI>& uri);

} // namespace resources
