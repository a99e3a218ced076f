#pragma once

#include "gltf/GLTFContainer.h"
#include "unit/RecordingOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace codecstest {

// The text of a failure without the JSON library's "[json.exception.…] " prefix.
inline std::string withoutLibraryPrefix(const std::string& text) {
    if (text.rfind("[json.exception.", 0) == 0) {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos)
            return text.substr(end + 2);
    }
    return text;
}

// The nested failure of a load or save, reached by std::rethrow_if_nested; "" when nothing
// failed. The outer text is checked on the way.
inline std::string nestedFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const fx::gltf::invalid_gltf_document& outer) {
        EXPECT_STREQ(outer.what(), "Invalid glTF document. See nested exception for details.");
        try {
            std::rethrow_if_nested(outer);
        } catch (const std::exception& inner) {
            return withoutLibraryPrefix(inner.what());
        }
        ADD_FAILURE() << "no nested exception";
        return "<not nested>";
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not nested: " << other.what();
        return "<not nested>";
    }
    return "";
}

// Output callbacks that keep the bytes of every write call.
class ByteSink : public RecordingOutput {
public:
    std::vector<std::vector<std::uint8_t>> writes;
    mox::Status write(std::uint64_t, const std::uint8_t* bytes, std::size_t size) override {
        writes.emplace_back(bytes, bytes + size);
        return mox::STATUS_OK;
    }
    std::string bytes() const {
        std::string all;
        for (const auto& w : writes)
            all.append(w.begin(), w.end());
        return all;
    }
};

inline fx::gltf::Document readText(const std::string& text) {
    std::istringstream in(text);
    return fx::gltf::readTextDocument(in);
}

} // namespace codecstest
