#pragma once

// One texture exported into memory, shared by the texture export tests over the shared core and
// those over a core of their own.

#include "EncoderSupport.h"

#include "common/TextureExport.h"
#include "mox/OutputCallbacks.h"
#include "moxx/NamePreparator.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"

#include "testsupport/TestTextureEncoders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace codecstest {

using MemoryPtr = std::unique_ptr<mox::MemoryOutputCallbacks, void (*)(mox::MemoryOutputCallbacks*)>;

inline MemoryPtr memoryOutput() {
    return MemoryPtr(mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr),
                     [](mox::MemoryOutputCallbacks* m) { m->destroy(); });
}

// A one-pixel texture of the format, its bytes counting up from 10.
inline std::shared_ptr<moxx::Texture> texture(const std::wstring& uri, moxx::Texture::PixelFormat format) {
    const std::size_t size = moxx::Texture::getBytesPerPixel(format);
    auto* bytes = new std::uint8_t[size];
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(10 + i);
    return moxx::TextureBuilder().createTexture(moxx::URI::create(uri), 1, 1, format, bytes);
}

struct Exported {
    std::wstring name;
    std::vector<Block> blocks;
};

inline Exported exportOne(const std::shared_ptr<moxx::Texture>& t, std::uint8_t format,
                          const std::wstring& prefix = L"house") {
    const MemoryPtr memory = memoryOutput();
    moxx::DefaultNamePreparator names;
    const std::wstring name = common::exportTexture(t, *memory, names, names.newNamespace(), prefix, 0, &format);
    return {name, blocksOf(*memory)};
}

// The codecs with the stand-in texture encoders in place of their own.
class TextureExport : public ::testing::Test {
protected:
    TextureExport() { testsupport::registerTestTextureEncoders(); }
    StartedCodecs started;
};

} // namespace codecstest
