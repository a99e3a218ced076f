#pragma once

#include <string>

// File-name rules of local URI paths, as Boost.Filesystem (version 3) defines them: the file name
// is the last element; the extension runs from its last "." to its end ("." and ".." have none,
// ".hidden" is all extension); the stem is the file name without the extension.
namespace resources::PathRules {

std::wstring extension(const std::wstring& path);
std::wstring stem(const std::wstring& path);
// The path without its last element ("C:/d/a.png" -> "C:/d", "/a.png" -> "/"), joined with the
// element (one separator between them unless the directory is empty or already ends in one).
std::wstring replaceFilename(const std::wstring& path, const std::wstring& name);
// The extension removed; a non-empty new one appended, with a "." put in front when it lacks one.
std::wstring replaceExtension(const std::wstring& path, const std::wstring& newExtension);

} // namespace resources::PathRules
