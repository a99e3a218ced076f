#pragma once

#include "rules/LBC.h"

#include <istream>
#include <memory>

// Reads one compiled rule file from the stream (positioned at its start) and links it into the
// empty lbc: pool entries, rule methods, rule file information, versions and attribute types.
// Problems that do not stop linking end up in lbc.errors and lbc.warnings; a malformed file, an
// undecodable descriptor or an unknown enum type throws (leaving lbc to be discarded).
void readAndLinkLBC(LBC& lbc, std::istream& stream);

// The compiled-rule decoder's work: a new LBC linked from the stream, or an exception and
// nothing at all.
std::shared_ptr<LBC> decodeLBC(std::istream& stream);
