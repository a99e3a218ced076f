#pragma once

#include "moxx/NamePreparator.h"

// Names of FBX materials, meshes, shapes, nodes, textures and files. Empty names of kinds 0 to 4
// become "material", "mesh", "shape", "node" or "texture"; in text files those names also lose
// '%', tab, line feed, carriage return, '"' and '\'' (each becomes "_"), which the text form
// cannot carry in a name.
class FBXNamePreparator final : public moxx::DefaultNamePreparator {
public:
    FBXNamePreparator();
    ~FBXNamePreparator() override;
    void legalize(std::wstring& name, Entity entity) override;

    void setTextMode(bool text) { textMode = text; }

private:
    bool textMode = false;
};
