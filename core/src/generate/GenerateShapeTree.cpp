#include "generate/GenerateShapeTree.h"

#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "util/RuntimeErrorST.h"

std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor&, const moxx::InitialShape&, mox::Callbacks*,
                                             mox::Cache*, const std::vector<const mox::OcclusionSet*>&, std::uint64_t,
                                             std::size_t, bool, bool) {
    // The derivation context of an initial shape is not part of the build yet.
    throw util::RuntimeErrorST("generateShapeTree() : rule derivation is not available in this build.");
}

std::unique_ptr<ShapeTree> deriveShapeTreeOf(GenerateContextImpl& context, std::size_t i) {
    return generateShapeTree(*context.executor, *context.getInitialShape(i), context.getCallbacks(), context.getCache(),
                             context.getOcclusionSets(i), context.getOcclusionHandle(i), i, context.trackReadAttributes,
                             context.trackAttributeAccessLocations);
}
