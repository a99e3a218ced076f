#pragma once

#include <string>

// Where a stream name of the file output lands. The name must stay lexically inside the base
// folder (the current folder when the base is empty): no absolute names and no ".." that climbs
// out; subfolders inside are fine. The name is normalised lexically and joined to the base (a
// separator between them unless the base ends in one), so a ".." inside the name never passes
// through a folder that the file system might resolve elsewhere (a link).
struct OutputPath {
    std::wstring path; // the path to open; for a refused name the name joined as given
    bool inside = false;
};

OutputPath resolveOutputPath(const std::wstring& baseDir, const std::wstring& name);
