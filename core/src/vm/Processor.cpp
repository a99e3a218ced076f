/*
 * Runs one rule on a shape: run clears the last run's state, puts a working copy on the shape
 * stack and the arguments on the operand stack, opens a frame with call and hands over to
 * interpret. Frame slots hold indices into the shared operand stack, and returnFromCall cuts that
 * stack back to where the arguments began. Results and error state stay in the members until the
 * next reset, so they must be read before another run or rebind. Frames and the working copy's
 * memory are recycled.
 */
#include "vm/Processor.h"

#include "moxx/LogFormatter.h"
#include "shape/Shape.h"
#include "util/NativeStack.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "vm/BytecodeVerifier.h"
#include "vm/DerivationContext.h"

#include <algorithm>
#include <new>
#include <stdexcept>

// The rule pointer and the limits are read from context before it is moved away. Members are
// initialised in declaration order, so the class has to declare derivationContext after lbc,
// maxFuncCallDepth and floatCheck.
Processor::Processor(std::shared_ptr<DerivationContext> context, bool readTracking, bool locationTracking)
    : lbc(context->lbc.get()), maxFuncCallDepth(context->settings->maxFuncCallDepth),
      floatCheck(context->settings->floatCheck), derivationContext(std::move(context)), readTracking(readTracking),
      locationTracking(locationTracking), ownScratch(std::make_unique<ProcRunCache::Content>()) {
    scratch = ownScratch.get();
    createSRTracker();
}

Processor::~Processor() {
    // reset may park the last working copy's block in spareCopyBlock, so the block is freed only
    // afterwards.
    reset();
    Shape::operator delete(spareCopyBlock);
}

std::unique_ptr<Shape> Processor::workingCopyOf(const Shape& shape) {
    void* block = spareCopyBlock != nullptr ? spareCopyBlock : Shape::operator new(sizeof(Shape));
    // The block has one owner at a time: the spare pointer gives it up before the copy is built
    // and gets it back if the constructor throws.
    spareCopyBlock = nullptr;
    try {
        return std::unique_ptr<Shape>(::new (block) Shape(shape, false));
    } catch (...) {
        spareCopyBlock = block;
        throw;
    }
}

// Ends the shape's life by an explicit destructor call and keeps its raw memory for the next
// workingCopyOf. One block is kept at most; a further one is freed. copy must not be null.
void Processor::dropWorkingCopy(std::unique_ptr<Shape> copy) noexcept {
    Shape* shape = copy.release();
    shape->~Shape();
    if (spareCopyBlock == nullptr)
        spareCopyBlock = shape;
    else
        Shape::operator delete(shape);
}

void Processor::reset() {
    operandStack.clear();
    // A run that ended in an exception can leave frames behind; they are discarded here, not put
    // into spareFrames.
    if (!frameStack.empty()) {
        moxx::LogError("SPU frame stack not empty after run, check LumoErrors!");
        frameStack.clear();
    }
    predecessorShape = nullptr;
    while (!shapeStack.empty()) {
        std::unique_ptr<Shape> top = std::move(shapeStack.back());
        shapeStack.pop_back();
        if (shapeStack.empty())
            dropWorkingCopy(std::move(top)); // the run's working copy, at the bottom
    }
    unknownRule = false;
    successors.clear();
    for (auto& entry : occluderShapes)
        entry.second.clear();
    if (!occluderShapes.empty())
        occluderShapes.clear();
    hasIntraOcclusionQuery = false;
    resetSRTracker();
    error = 0;
    errorText.clear();
    builtinOperation = NO_BUILTIN;
    runMode = 1;
    lumoErrors.clear();
    printOutput.clear();
    boolReports.clear();
    floatReports.clear();
    stringReports.clear();
    // A fresh tracker only when this one holds something: making and moving one per run costs its
    // hash table's set-up and release.
    if (!readAttributeTracker.readIndices.empty() || !readAttributeTracker.pendingInitializers.empty() ||
        !readAttributeTracker.initializerDependencies.empty())
        readAttributeTracker = ReadAttributeTracker();
}

// Points the processor at another context, which may be null; the limits then keep their old
// values, and run needs a context bound first. reset comes first, while the old context is still
// held.
void Processor::rebind(std::shared_ptr<DerivationContext> context) {
    reset();
    Shape::operator delete(spareCopyBlock);
    spareCopyBlock = nullptr;
    // The pin keeps the old rule alive and the verified methods belong to that rule, so neither
    // may carry over.
    constantPin.reset();
    verifiedMethods.clear();
    derivationContext = std::move(context);
    lbc = derivationContext ? derivationContext->lbc.get() : nullptr;
    if (derivationContext) {
        maxFuncCallDepth = derivationContext->settings->maxFuncCallDepth;
        floatCheck = derivationContext->settings->floatCheck;
    }
    scratch = ownScratch.get();
    clearDerivationScratch(*ownScratch);
    nestedInterpretations = 0;
    runShapePath.clear();
    srTracker.reset();
    createSRTracker();
}

template <typename Constant>
vm::TypedRef Processor::constantRef(const std::shared_ptr<Constant>& constant, vm::RefClass cls) {
    if (!constant)
        return {};
    // The pin holds the context's rule, so it cannot keep a constant of another rule alive.
    if (!derivationContext || derivationContext->lbc.get() != lbc)
        return vm::makeRef(constant, cls);
    if (!constantPin)
        constantPin = std::make_shared<std::shared_ptr<LBC>>(derivationContext->lbc);
    // The result points at the constant but shares ownership of the pin, which holds the whole
    // rule. The rule therefore lives as long as any such reference, and one pin serves all its
    // constants.
    return {std::shared_ptr<void>(constantPin, constant.get()), cls};
}

vm::TypedRef Processor::stringConstantRef(const std::shared_ptr<std::wstring>& constant) {
    return constantRef(constant, vm::RefClass::String);
}

vm::TypedRef Processor::enumConstantRef(const std::shared_ptr<LBC::Enum>& constant) {
    return constantRef(constant, vm::RefClass::Enum);
}

// Opens a frame for method, whose arguments must already be the top operands. The other locals are
// pushed after them, so that arguments and locals form one block just below base. The depth is
// tested before the frame is added: with a limit of 3, a call made with three frames open throws.
void Processor::call(const LBC::RuleMethod& method) {
    if (static_cast<std::int64_t>(frameStack.size()) >= maxFuncCallDepth)
        throw std::runtime_error("SPU: max function call depth of " + std::to_string(maxFuncCallDepth) +
                                 " reached! Aborting.");
    vm::verifyCall(*lbc, method, operandStack, frameStack.empty() ? 0 : frameStack.back()->base, verifiedMethods);

    std::unique_ptr<CallFrame> frame;
    if (spareFrames.empty()) {
        frame = std::make_unique<CallFrame>();
    } else {
        // A recycled frame gets fresh fields but keeps its slot vector's storage for the assign
        // below.
        frame = std::move(spareFrames.back());
        spareFrames.pop_back();
        *frame = CallFrame{0, 0, nullptr, std::move(frame->localSlots), 0, nullptr, 0};
    }
    frame->operandStack = &operandStack;
    frame->method = &method;
    if (!method.isRule || method.code.empty()) {
        // Not runnable: the interpreter refuses the frame at once; its locals are never laid out,
        // so a record with unusable locals cannot write outside its slots.
        frame->localSlots.clear();
        frame->base = static_cast<std::int64_t>(operandStack.height());
        frameStack.push_back(std::move(frame));
        return;
    }
    frame->argCount = method.argumentCount;
    frame->localCount = static_cast<std::int64_t>(method.localKinds.size());
    frame->localSlots.assign(static_cast<std::size_t>(method.slotCount), 0);

    for (std::size_t k = static_cast<std::size_t>(method.argumentCount); k < method.localKinds.size(); ++k) {
        switch (method.localKinds[k]) {
        case OperandStack::TAG_INT: operandStack.pushInt(0); break;
        case OperandStack::TAG_DOUBLE: operandStack.pushDouble(0.0); break;
        default: operandStack.pushRef({}); break;
        }
    }
    // Slots from the last local back: each local's slot holds its value's index in its kind's
    // stack; a double's index sits in the first of its two slots.
    std::int64_t slot = method.slotCount - 1;
    std::int64_t intCursor = static_cast<std::int64_t>(operandStack.ints.size()) - 1;
    std::int64_t doubleCursor = static_cast<std::int64_t>(operandStack.doubles.size()) - 1;
    std::int64_t refCursor = static_cast<std::int64_t>(operandStack.refs.size()) - 1;
    // Kinds int, double, ref fill four slots. With 5 ints, 2 doubles and 1 ref on the stacks, the
    // ref puts 0 in slot 3, the double 1 in slot 1 and the int 4 in slot 0. Going backwards needs
    // no count of the operands below the frame.
    for (std::size_t k = method.localKinds.size(); k-- > 0;) {
        switch (method.localKinds[k]) {
        case OperandStack::TAG_INT: frame->localSlots[static_cast<std::size_t>(slot--)] = intCursor--; break;
        case OperandStack::TAG_DOUBLE:
            frame->localSlots[static_cast<std::size_t>(slot - 1)] = doubleCursor--;
            slot -= 2;
            break;
        default: frame->localSlots[static_cast<std::size_t>(slot--)] = refCursor--; break;
        }
    }
    frame->base = static_cast<std::int64_t>(operandStack.height());
    frameStack.push_back(std::move(frame));
}

// Takes off the return value, cuts the stack and pushes the value back. With base 7, three locals
// and height 9, the pop leaves 8, the drop 4, and the push makes 5. localCount includes the
// arguments, so they go too.
void Processor::returnFromCall() {
    const CallFrame& frame = *frameStack.back();
    const std::size_t base = static_cast<std::size_t>(frame.base);
    // -1 stands for no result: nothing lies above the locals.
    const std::int32_t tag = operandStack.height() > base ? operandStack.tags.back() : -1;
    std::int32_t intValue = 0;
    double doubleValue = 0.0;
    vm::TypedRef refValue;
    if (tag == OperandStack::TAG_INT)
        intValue = operandStack.popInt();
    else if (tag == OperandStack::TAG_DOUBLE)
        doubleValue = operandStack.popDouble();
    else if (tag == OperandStack::TAG_REF)
        refValue = operandStack.popRef();
    // Everything down to the frame's arguments goes: its locals and any working operand that a
    // sloppy method left below its return value.
    const std::size_t bottom = base - std::min(base, static_cast<std::size_t>(frame.localCount));
    // The min calls keep the unsigned differences from wrapping below zero.
    operandStack.drop(operandStack.height() - std::min(operandStack.height(), bottom));
    if (tag == OperandStack::TAG_INT)
        operandStack.pushInt(intValue);
    else if (tag == OperandStack::TAG_DOUBLE)
        operandStack.pushDouble(doubleValue);
    else if (tag == OperandStack::TAG_REF)
        operandStack.pushRef(std::move(refValue));
    spareFrames.push_back(std::move(frameStack.back()));
    frameStack.pop_back();
}

// Exceptions thrown while the rule runs become error -1 and a text. The scratch installed before
// is put back on success and failure alike, and it, not runScratch, is returned. A null runScratch
// leaves the installed one in use.
ProcRunCache::Content* Processor::run(const Shape& shape, const LBC::RuleMethod& method,
                                      ProcRunCache::Content* runScratch, std::int32_t mode) {
    ProcRunCache::Content* const installed = scratch;
    if (runScratch != nullptr)
        scratch = runScratch;
    try {
        reset();
        // Must follow the switch of scratch, so that the store checked against the rule is the one
        // this run uses.
        bindStaticStore(*scratch, derivationContext->lbc);
        predecessorShape = &shape;
        runMode = mode;
        // A method without a body runs nothing: unknownRule is set, error stays 0 and no working
        // copy is made.
        if (method.noBody) {
            unknownRule = true;
        } else {
            shapeStack.push_back(workingCopyOf(shape));
            shape.ruleArguments.pushOnto(operandStack);
            call(method);
            if (srTracker)
                srTracker->startRun();
            interpret();
        }
    } catch (const util::RuntimeErrorST& e) {
        moxx::LogError("Processor::run() failed, exception caught: '%s'") % e.what();
        error = -1;
        errorText = util::StringUtils::toOSWide(e.what()) + L"\n" + util::StringUtils::toOSWide(e.getStackTrace());
    } catch (const std::exception& e) {
        moxx::LogError("Processor::run() failed, exception caught: '%s'") % e.what();
        error = -1;
        errorText = util::StringUtils::toOSWide(e.what());
    } catch (...) {
        moxx::LogError("Processor::run() failed, unknown exception caught. ");
        error = -1;
        errorText = L"unknown error";
    }
    scratch = installed;
    return installed;
}

Processor::NestingGuard::NestingGuard(Processor& processor) : processor(processor) {
    if (processor.nestedInterpretations >= MAX_NESTED_INTERPRETATIONS)
        throw std::runtime_error("SPU: max nested rule application depth of " +
                                 std::to_string(MAX_NESTED_INTERPRETATIONS) + " reached! Aborting.");
    // The level count alone does not protect a host thread with a small stack.
    if (util::nativeStackBelow(util::RULE_STACK_MARGIN))
        throw std::runtime_error("SPU: native stack exhausted at nested rule application depth " +
                                 std::to_string(processor.nestedInterpretations) + "! Aborting.");
    // Counted last: a constructor that throws gets no destructor call, so a refused level must not
    // have been added.
    ++processor.nestedInterpretations;
}

Processor::NestingGuard::~NestingGuard() {
    --processor.nestedInterpretations;
}

// Searches from the innermost frame outwards, so a method without a name prefix uses that of its
// nearest caller that has one.
std::shared_ptr<const std::wstring> Processor::getCurrentImportPrefix() const {
    for (auto frame = frameStack.rbegin(); frame != frameStack.rend(); ++frame) {
        const LBC::RuleMethod& method = *(*frame)->method;
        if (!method.namePrefix.empty())
            return lbc->getImportPrefix(method.cpIndex);
    }
    return LBC::emptyPrefix();
}

void Processor::dump(std::wostream& os) const {
    std::size_t occluders = 0;
    for (const auto& entry : occluderShapes)
        occluders += entry.second.size();
    os << L"Processor:\n";
    os << L"\terror :                      " << error << L"\n";
    os << L"\tunknownRule:                 " << (unknownRule ? 1 : 0) << L"\n";
    os << L"\thasIntraOcclusionQuery:      " << (hasIntraOcclusionQuery ? 1 : 0) << L"\n";
    os << L"\toccluderShapes:              " << occluders << L"\n";
    os << L"\tframeStack:                  (" << frameStack.size() << L" entries):\n";
    // Innermost frame first; testing before the decrement lets the unsigned index stop after 0.
    for (std::size_t i = frameStack.size(); i-- > 0;) {
        const CallFrame& frame = *frameStack[i];
        os << L"\t\t[" << i << L": " << frame.method->cpIndex << L" [ " << frame.method->name
           << frame.method->descriptor << L" ] pc = " << frame.pc << L" ]\n";
    }
    os << L"\toperandStack:      ";
    operandStack.dump(os);
    os << L"\tshapeStack:        " << shapeStack.size() << L"\n";
    os << L"\tderivationContext: " << static_cast<const void*>(derivationContext.get()) << L"\n";
    os << L"\tpredecessorShape:  " << static_cast<const void*>(predecessorShape) << L"\n";
    os << L"\terror:             " << errorText << L"\n";
    os << L"\tbuiltinOperation:  " << getBuiltinName(builtinOperation) << L"\n";
}
