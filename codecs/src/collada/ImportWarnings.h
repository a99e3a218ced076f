#pragma once

#include <array>
#include <string>
#include <vector>

namespace collada {

// The warnings of one decode, in the order raised; each once-only kind is added the first time only.
class ImportWarnings {
public:
    enum OnceOnly {
        TEXCOORD_BINDINGS_IGNORED = 0,
        NODE_REFERENCE_UNRESOLVED,
        VISUAL_SCENE_UNRESOLVED,
        GEOMETRY_WITHOUT_VERTICES,
        GEOMETRY_TYPE_UNSUPPORTED,
        ONCE_ONLY_COUNT
    };

    static const wchar_t* text(OnceOnly kind);

    void add(std::wstring text);
    void raise(OnceOnly kind);
    bool empty() const { return texts.empty(); }
    // Each text followed by a line feed.
    std::wstring collect() const;

private:
    std::vector<std::wstring> texts;
    std::array<bool, ONCE_ONLY_COUNT> raised{};
};

} // namespace collada
