#pragma once

#include <memory>
#include <string>

class LBC;
namespace moxx {
class LBC;
class ResolveMap;
} // namespace moxx

// The rule file one thread of a generate call resolved last: its next initial shapes with the same
// rule file and resolve map take it without asking the cache again, whose lock every deriving
// thread would take once per shape. One per deriving thread, living only as long as the call.
struct RuleFileMemo {
    const moxx::ResolveMap* resolveMap = nullptr;
    std::wstring ruleFile;
    std::shared_ptr<moxx::LBC> content;
    // The linked rule of content, counted on a block of this memo's own: the contexts of this
    // thread copy and drop it once or more per shape, and on the rule file's own count those
    // writes met those of every other deriving thread. Made with the first context after content.
    std::shared_ptr<LBC> pinned;
};
