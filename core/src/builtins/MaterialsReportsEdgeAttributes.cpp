/*
 * Answers rule queries for a named edge attribute of the shape on top of shapeStack, giving false,
 * 0.0 or an empty string when the derivation context holds no attribute store.
 */
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "vm/DerivationContext.h"
#include "vm/EdgeAttributes.h"

#include <stdexcept>

namespace {

EdgeAttributes* storeOf(Processor& processor) {
    // Checked first, since the callers go on to shapeStack.back(), which is undefined on an empty
    // stack.
    if (processor.shapeStack.empty())
        throw std::runtime_error("SPU: edge attribute query without a current shape");
    return processor.derivationContext->edgeAttributes.get();
}

} // namespace

bool Processor::edgeAttrGetBool(const vm::StringRef& name) {
    EdgeAttributes* store = storeOf(*this);
    return store != nullptr && store->getBool(*shapeStack.back(), *name);
}

double Processor::edgeAttrGetFloat(const vm::StringRef& name) {
    EdgeAttributes* store = storeOf(*this);
    return store != nullptr ? store->getFloat(*shapeStack.back(), *name) : 0.0;
}

vm::StringRef Processor::edgeAttrGetString(const vm::StringRef& name) {
    EdgeAttributes* store = storeOf(*this);
    // The result is never a null reference, even without a store.
    return std::make_shared<const std::wstring>(store != nullptr ? store->getString(*shapeStack.back(), *name)
                                                                 : std::wstring());
}
