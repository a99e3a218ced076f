#pragma once

#include "moxx/NamePreparator.h"

// Names of OBJ files, groups and materials. Empty names of kinds 0 to 4 become "material",
// "mesh", "shape", "group" or "texture"; in names of those kinds white space, '"', '#', '\'' and
// control characters become "_" (a control character would break the line-based format). File
// names keep printable ASCII only.
class OBJNamePreparator final : public moxx::AsciiFileNamePreparator {
public:
    OBJNamePreparator();
    ~OBJNamePreparator() override;
    void legalize(std::wstring& name, Entity entity) override;
};

// The characters that OBJ and MTL names must not hold besides control characters.
bool isOBJNameBreaker(wchar_t c);
