/*
 * Connects the processor's run to its tracker tree, which records branches and successors and
 * finds the local edits that apply at each node. Branch and successor events go from here into the
 * tracker; edits come back the other way, since a new node makes the tracker call applyLocalEdits,
 * which type-checks each entry before writing it. Events are dropped while the tracker is missing
 * or has no current node, which is its state between a reset and the next startRun.
 */
#include "rules/AttributeKeyTranslator.h"
#include "values/RuleAttributeTable.h"
#include "vm/DerivationContext.h"
#include "vm/LocalEdits.h"
#include "vm/Processor.h"

void Processor::createSRTracker() {
    // Only a tracker made for local edits gets the processor pointer; without it the tracker
    // records accesses but applies no edits.
    if (derivationContext && derivationContext->hasLocalEdits())
        srTracker = std::make_unique<SRTracker>(locationTracking, this);
    else if (locationTracking)
        srTracker = std::make_unique<SRTracker>(true, nullptr);
}

void Processor::resetSRTracker() {
    if (!srTracker)
        return;
    srTracker->reset();
    srTracker->suppressEdits = 0;
    srTracker->editApplications = 0;
}

void Processor::trackBranch(bool taken) {
    if (!srTracker || srTracker->current == nullptr)
        return;
    SRTracker& t = *srTracker;
    t.pushNode(SRTrackerNode::BRANCH);
    if (!taken)
        return;
    // A taken branch closes its node and reopens one beside the enclosing branch node.
    t.current->closed = 1;
    const auto upPastLateAccesses = [&t] {
        while (t.current->kind == SRTrackerNode::LATE_ACCESS && t.current->parent != nullptr)
            t.current = t.current->parent;
    };
    upPastLateAccesses();
    // With the root current, a taken branch leaves its closed node as child 0 and the reopened one
    // as child 1 of the root.
    if (t.current->parent != nullptr)
        t.current = t.current->parent;
    upPastLateAccesses();
    t.pushNode(SRTrackerNode::BRANCH);
}

void Processor::trackSuccessor(std::size_t position, std::int32_t ruleIndex) {
    if (!srTracker || srTracker->current == nullptr)
        return;
    srTracker->current->closed = 1;
    srTracker->addSuccessor(position, ruleIndex);
}

bool Processor::checkLocalEditType(const RuleAttributeTable& table, const std::wstring& key, std::int32_t expected,
                                   const util::Version& version) {
    // The key is looked up as given first. Translated spellings are tried only while the table
    // knows no type for it, so an attribute found with another type ends the search and its edit
    // is skipped with a warning.
    std::int32_t found = table.getTypeCodeShared(key);
    if (found == expected)
        return true;
    std::wstring translated;
    for (AttributeKeyTranslator translate : attributeKeyTranslators()) {
        if (found != ATTR_NONE || !translate(key, translated, version))
            break;
        found = table.getTypeCodeShared(translated);
        if (found == expected)
            return true;
    }
    addWarning(L"local edits attribute '" + key + L"' has wrong type, ignoring local edit.");
    return false;
}

void Processor::applyLocalEdits(const LocalEditSet& edits) {
    const RuleAttributeTable& table = derivationContext->attributeStore.getAttributeTable();
    const util::Version& version = lbc->compilerVersion;
    // The writes are those of the set builtins; the tracker keeps them out of its node tree while
    // it hands the edits over.
    for (const auto& [key, value] : edits.bools)
        if (checkLocalEditType(table, key, ATTR_BOOL, version))
            set(std::make_shared<const std::wstring>(key), value);
    for (const auto& [key, value] : edits.floats)
        if (checkLocalEditType(table, key, ATTR_FLOAT, version))
            set(std::make_shared<const std::wstring>(key), value);
    for (const auto& [key, value] : edits.strings)
        if (checkLocalEditType(table, key, ATTR_STRING, version))
            set(std::make_shared<const std::wstring>(key), std::make_shared<const std::wstring>(value));
}
