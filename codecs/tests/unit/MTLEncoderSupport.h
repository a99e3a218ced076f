#pragma once

// The material library encoder run on materials into memory, shared by the tests over the shared
// core and those over a core of their own.

#include "EncoderSupport.h"

#include "mox/OutputCallbacks.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace codecstest {

inline const wchar_t* const MTL = L"com.vorn.mox.codecs.MTLEncoder";

// The library's text (normalised), or nothing when the recorder takes the output instead.
inline std::string encodeMaterials(const std::vector<std::shared_ptr<moxx::Material>>& materials,
                                   const std::function<void(mox::AttributeMapBuilder&)>& set = {},
                                   RecordingOutput* recorder = nullptr) {
    const MapPtr options = encoderOptions(MTL, set);
    const std::unique_ptr<mox::MemoryOutputCallbacks, void (*)(mox::MemoryOutputCallbacks*)> memory(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr),
        [](mox::MemoryOutputCallbacks* m) { m->destroy(); });
    mox::Callbacks* callbacks = recorder != nullptr ? static_cast<mox::Callbacks*>(recorder) : memory.get();
    const auto encoder = createEncoder(MTL, options, callbacks);
    encoder->encode(std::vector<std::shared_ptr<moxx::Content>>(materials.begin(), materials.end()));
    std::string text;
    if (memory->getNumBlocks() > 0) {
        EXPECT_EQ(std::wstring(memory->getBlockName(0)), L"mox_mtl_encoder.mtl");
        text = normalised(blocksOf(*memory)[0].bytes);
    }
    return text;
}

// A one-pixel texture of zero bytes behind the URI.
inline std::shared_ptr<moxx::Texture> pixelTexture(const std::wstring& uri, moxx::Texture::PixelFormat format) {
    const std::size_t size = moxx::Texture::getBytesPerPixel(format);
    return moxx::TextureBuilder().createTexture(moxx::URI::create(uri), 1, 1, format, new std::uint8_t[size]());
}

} // namespace codecstest
