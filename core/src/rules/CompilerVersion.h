#pragma once

#include "rules/RuleVersion.h"

#include <string>
#include <utility>
#include <vector>

class LBC;
class RuleFileInfoImpl;

// The compiler version this runtime supports, and the lowest one that gets no warning.
inline constexpr util::Version SUPPORTED_COMPILER_VERSION{1, 16};
inline constexpr util::Version LOWEST_UNPROBLEMATIC_COMPILER_VERSION{1, 14};

// The compiler ("lumoc") and language ("lumo") versions of the first "@_VERSION" file
// annotation, each read as "<major>.<minor>"; 0.0 where absent.
std::pair<util::Version, util::Version> readCompilerVersions(const RuleFileInfoImpl& info);

// Appends the errors and warnings that the compiler version deserves.
void checkCompilerVersion(const util::Version& compilerVersion, std::vector<std::wstring>& errors,
                          std::vector<std::wstring>& warnings);

// Fills the attribute type table of lbc from the attributes without parameters, under their
// names and their legacy translations; attributes of other types add an error.
void registerAttributeTypes(const RuleFileInfoImpl& info, LBC& lbc, std::vector<std::wstring>& errors);
