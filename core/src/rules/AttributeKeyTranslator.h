#pragma once

#include "rules/RuleVersion.h"

#include <array>
#include <string>

// Key rewriting for legacy attribute names. On false the output is left unchanged.
// Everything after the first "$" (false for no "$" or a "$" only at the end): a$b$c gives b$c.
bool keyAfterFirstDollar(const std::wstring& key, std::wstring& out);
// Everything after the last "." (false for no "." or a "." at the end): a.b.c gives c, .x gives x.
bool keyAfterLastDot(const std::wstring& key, std::wstring& out);

// One translation of an attribute key for a rule file of the given compiler version; false when
// it does not apply.
using AttributeKeyTranslator = bool (*)(const std::wstring& key, std::wstring& out, const util::Version& version);

// The translators in the order callers walk them, each on the full key; the first that does not
// apply ends the walk: the text after the first "$", then (for compilers below 1.2 only) the text
// after the last ".".
const std::array<AttributeKeyTranslator, 2>& attributeKeyTranslators();
