/*
 * Turns one initial shape into its shape tree: a derivation context is built and initialized, the
 * start rule is checked, and the derivation then runs on the given executor. Two adapters read the
 * arguments for shape i from the request's context. They differ in whose executor and rule-file
 * memo are used, which lets the request's thread and other threads share the same path.
 */
#include "generate/GenerateShapeTree.h"

#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeTreeDerivation.h"
#include "moxx/StatusException.h"
#include "util/RecycledBlocks.h"
#include "vm/DerivationContext.h"

std::shared_ptr<DerivationContext> createDerivationContext(const moxx::InitialShape& shape, mox::Callbacks* callbacks,
                                                           mox::Cache* cache,
                                                           const std::vector<const mox::OcclusionSet*>& occlusionSets,
                                                           std::uint64_t occlusionHandle, std::size_t index,
                                                           bool trackReadAttributes, RuleFileMemo* ruleFileMemo) {
    // From the thread's recycled blocks: a context is a large request of the heap, which first merges
    // every small block freed since the last one.
    auto context =
        std::allocate_shared<DerivationContext>(util::recycledblocks::Allocator<DerivationContext>(), shape, callbacks,
                                                cache, occlusionSets, occlusionHandle, index, ruleFileMemo);
    // Runs before the context is handed out, so callers do not see one that is not initialized. If
    // it throws, the shared pointer frees the context.
    context->initializeFromLBC(trackReadAttributes);
    return context;
}

std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor& executor, const moxx::InitialShape& shape,
                                             mox::Callbacks* callbacks, mox::Cache* cache,
                                             const std::vector<const mox::OcclusionSet*>& occlusionSets,
                                             std::uint64_t occlusionHandle, std::size_t index, bool trackReadAttributes,
                                             bool trackAttributeAccessLocations, RuleFileMemo* ruleFileMemo) {
    std::shared_ptr<DerivationContext> context = createDerivationContext(
        shape, callbacks, cache, occlusionSets, occlusionHandle, index, trackReadAttributes, ruleFileMemo);
    // A negative index means that the start rule was not found. The context has to be built first,
    // since its root shape carries the index, but no derivation has started yet.
    if (context->rootShape->ruleIndex < 0)
        throw moxx::StatusException(mox::STATUS_UNKNOWN_RULE);
    return deriveShapeTree(executor, context, *context->rootShape, trackReadAttributes, trackAttributeAccessLocations);
}

// The default deriveTree. It dereferences context.executor, which therefore has to be set before
// the first tree is asked for, and it uses the memo reserved for the request's thread.
std::unique_ptr<ShapeTree> deriveShapeTreeOf(GenerateContextImpl& context, std::size_t i) {
    return deriveShapeTreeOn(context, i, *context.executor, context.requestRuleFile);
}

// The initial shape is dereferenced unchecked, so i must name one that is not null; getShapeTree
// tests this before it derives. The tracking switches are read anew at each call, so changing them
// between shapes gives trees tracked differently.
std::unique_ptr<ShapeTree> deriveShapeTreeOn(GenerateContextImpl& context, std::size_t i,
                                             util::ThreadedExecutor& executor, RuleFileMemo& ruleFileMemo) {
    return generateShapeTree(executor, *context.getInitialShape(i), context.getCallbacks(), context.getCache(),
                             context.getOcclusionSets(i), context.getOcclusionHandle(i), i, context.trackReadAttributes,
                             context.trackAttributeAccessLocations, &ruleFileMemo);
}
