#pragma once

#include <string>

// "unknown " + type word + " key '" + key + "'", each wide unit narrowed to its low byte. The
// typed getters of shapes and textures throw std::domain_error with it.
std::string makeUnknownKeyMessage(const std::wstring& typeWord, const std::wstring& key);
