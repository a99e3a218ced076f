/*
 * Numbers the texture properties of a multipatch record, turns a number into a key, and recognises
 * a multipatch by its first byte.
 */
#include "shapebuffer/EmbeddedTextureKeys.h"

namespace shapebuffer {

std::wstring embeddedTextureKey(std::size_t number) {
    return L"img" + std::to_wstring(number);
}

void forEachTextureProperty(
    const common::mpr::MultiPatchRecord& record,
    const std::function<void(std::size_t, std::size_t, const common::mpr::MaterialPropertyTexture&)>& visit) {
    // Runs on across blocks: blocks with one, no and two textures get 0, then 1 and 2.
    std::size_t number = 0;
    for (std::size_t m = 0; m < record.blocks.size(); ++m) {
        if (!record.blocks[m])
            continue;
        for (const auto& property : record.blocks[m]->properties)
            if (property->type == common::mpr::TEXTURE)
                visit(m, number++, static_cast<const common::mpr::MaterialPropertyTexture&>(*property));
    }
}

bool startsWithMultiPatch(std::istream& stream) {
    const int first = stream.peek();
    if (first == std::char_traits<char>::eof()) {
        // peek has set eofbit at the end of input; clearing it leaves the stream usable.
        stream.clear();
        return false;
    }
    return first == common::mpr::MULTIPATCH || first == common::mpr::GENERAL_MULTIPATCH;
}

} // namespace shapebuffer
