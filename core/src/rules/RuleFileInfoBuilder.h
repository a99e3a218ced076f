#pragma once

#include "rules/LBC.h"
#include "rules/RuleFileInfoImpl.h"

class AnnotationInfo;
class ClassInfo;

// The rule file information of a compiled rule file, from the rule-language annotations that the
// compiler stores as "Lcom/vorn/rx/LumoAnnotations;" annotations of the class and its methods.
RuleFileInfoPtr buildRuleFileInfo(const ClassInfo& classInfo);

// Fills out from one nested "Lcom/vorn/rx/LumoAnnotation;": its "name" and the parallel argument
// arrays "types", "names", "bvals", "dvals" and "svals"; the first array read fixes the count.
void readAnnotation(AnnotationImpl& out, const AnnotationInfo& nestedAnnotation);

// Sort order of entries: group order, group name, order, name (negative, zero or positive).
int compareEntries(const EntryImpl& a, const EntryImpl& b);
