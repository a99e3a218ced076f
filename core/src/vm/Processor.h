#pragma once

#include "moxx/LumoError.h"
#include "moxx/Reports.h"
#include "rules/LBC.h"
#include "util/math/Vector.h"
#include "util/mesh/CoreGeometryRef.h"
#include "values/CallFrame.h"
#include "values/OperandStack.h"
#include "values/ValueTypes.h"
#include "vm/ComponentTypes.h"
#include "vm/ProcRunCache.h"
#include "vm/SRTracker.h"
#include "vm/VerifiedMethods.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DerivationContext;
class RuleAttributeTable;
class Shape;
struct LocalEditSet;
struct SplitScratch;
// Frees a split's spare vectors (builtins/split/SplitScratch.cpp).
struct SplitScratchDelete {
    void operator()(SplitScratch* scratch) const noexcept;
};
namespace setback {
struct SetbackParams;
}
namespace util {
class Mesh;
}

// The rule virtual machine: runs the bytecode of a linked compiled rule on one shape at a time
// and collects what the run produced (successors, the changed shape, rule errors, print output,
// reports). One processor belongs to one thread; it is reused for every shape of its worker.
// Builtin bodies are members: they work on the current shape, the top of the shape stack.
class Processor {
public:
    // The builtin id that stands for "no builtin" (the size of the builtin table).
    static constexpr std::int32_t NO_BUILTIN = 599;
    // Natively nested interpretations (builtins that run successor rules) stop at this depth.
    static constexpr int MAX_NESTED_INTERPRETATIONS = 1024;

    // The tracking flags are taken for the attribute-read and split trackers.
    Processor(std::shared_ptr<DerivationContext> context, bool readTracking = false, bool locationTracking = false);
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    ~Processor();

    // Runs the method on the shape with the scratch state installed for the run (the processor's
    // own when null) and returns the scratch pointer installed before, which is also installed
    // again at the end. Never throws: a failure ends in error and errorText.
    ProcRunCache::Content* run(const Shape& shape, const LBC::RuleMethod& method, ProcRunCache::Content* scratch,
                               std::int32_t runMode);
    // Empties the machine; leftover frames are logged and deleted.
    void reset();
    // Empties the machine and hands it to another derivation (none for null), as if made anew for
    // it with the same tracking flags; frames and stacks keep their storage.
    void rebind(std::shared_ptr<DerivationContext> context);
    // Pushes a frame for the method; the caller has pushed the arguments.
    void call(const LBC::RuleMethod& method);
    // Ends the running frame and hands its return value to the caller.
    void returnFromCall();
    // Runs instructions until the frame that is on top at entry has returned. Re-entrant: a
    // builtin may push a frame and interpret again.
    void interpret();
    void dump(std::wostream& os) const;
    // The import prefix of the topmost frame whose method comes from an imported rule file.
    std::shared_ptr<const std::wstring> getCurrentImportPrefix() const;

    // Rule errors and warnings of the run: "[Method: '<method>'] ", the running builtin's name
    // and "(): " while one has run, then the message.
    void addError(const std::wstring& message);
    void addWarning(const std::wstring& message);
    std::wstring formatMethodPrefix() const;
    // The value to use for a NaN or infinite builtin argument under the float check mode;
    // position is 1-based (negative: not a parameter). Mode 1 records an error and throws.
    double checkFloat(double value, int position, bool inArray);
    // Builtin argument pops with the float check.
    double popDoubleArg(OperandStack& stack, int position);
    vm::FloatArrayRef popFloatArrayArg(OperandStack& stack, int position);
    // Throws std::runtime_error "SPU: builtin '<name>' argument <position>: <reason>" for the
    // running builtin.
    [[noreturn]] void failBuiltinArgument(int position, const std::string& reason) const;

    // Pops the builtin's arguments, runs its body and pushes its result (generated per id).
    void dispatchBuiltin(OperandStack& stack, std::int32_t id);
    // The builtin bodies: members named after their builtins, declared by the dispatcher's
    // generator; each family's bodies live in core/src/builtins/<Family>.cpp.
#include "vm/BuiltinBodies.inc"
    // The attribute builtins' helpers and the read-attribute tracker.
#include "builtins/AttributeBuiltinMembers.inc"
    // Component extraction services and the rule name for messages.
#include "builtins/comp/ProcessorComponentMembers.inc"
    // The component split, the face filter and labelled shapes (builtins/split/).
#include "builtins/split/ProcessorSplitMembers.inc"
    // The shed and ridge roof engine (builtins/ShedRoof.cpp).
#include "builtins/ProcessorRoofMembers.inc"
    // The convexify engine (builtins/Convexify.cpp).
#include "builtins/ProcessorConvexifyMembers.inc"
    // Asset and primitive placement (builtins/Insertion.cpp).
#include "builtins/ProcessorInsertionMembers.inc"
    // The setback family: successors from pieces, the engine and its row checks (builtins/setback/).
#include "builtins/setback/ProcessorSetbackMembers.inc"
    // The envelope rows' checks and the zoning-volume builder (builtins/envelope/).
#include "builtins/envelope/ProcessorEnvelopeMembers.inc"
    // The texture-coordinate set check and projection set-up (builtins/texcoords/).
#include "builtins/texcoords/ProcessorTextureCoordMembers.inc"
    // Scatter: point distributions and point successors (builtins/scatter/).
#include "builtins/scatter/ProcessorScatterMembers.inc"

    // Runs the rule method with index opSeq on the prototype (a successor shape handed over and
    // destroyed afterwards), with a successor copy of it below and the current call's arguments;
    // shape and operand stacks are as before when it returns
    // (builtins/split/ApplyRuleToSuccessor.cpp).
    void applyRuleToSuccessor(std::unique_ptr<Shape> prototype, std::int32_t opSeq);

    // Counts one natively nested interpretation for its lifetime; throws std::runtime_error
    // "SPU: max nested rule application depth of 1024 reached! Aborting." beyond the limit.
    class NestingGuard {
    public:
        explicit NestingGuard(Processor& processor);
        ~NestingGuard();
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        Processor& processor;
    };

    LBC* lbc;                      // not owned; the derivation context keeps it alive
    std::int64_t maxFuncCallDepth; // frame stack limit
    std::int32_t floatCheck;       // a FloatCheck of the settings
    std::vector<std::unique_ptr<CallFrame>> frameStack;
    OperandStack operandStack;
    const Shape* predecessorShape = nullptr; // the shape the run started on; not owned
    std::deque<std::unique_ptr<Shape>> shapeStack;
    std::shared_ptr<DerivationContext> derivationContext;
    bool unknownRule = false;
    std::unordered_map<std::wstring, std::vector<std::unique_ptr<Shape>>> occluderShapes;
    bool hasIntraOcclusionQuery = false;
    std::vector<std::unique_ptr<Shape>> successors;
    std::int32_t error = 0; // 0 sound, -1 failed
    std::wstring errorText;
    std::int32_t builtinOperation = NO_BUILTIN; // the builtin most recently dispatched
    std::int32_t runMode = 1;                   // 1 derivation step, 0 attribute initialisation
    const bool readTracking;
    const bool locationTracking;
    std::vector<std::shared_ptr<moxx::LumoError>> lumoErrors;
    std::wstring printOutput;
    moxx::Reports::BoolReports boolReports;
    moxx::Reports::FloatReports floatReports;
    moxx::Reports::StringReports stringReports;
    ProcRunCache::Content* scratch;
    // The working vectors of finished splits, for the next ones (builtins/split/SplitScratch.cpp).
    std::vector<std::unique_ptr<SplitScratch, SplitScratchDelete>> spareSplitScratch;

    // Split and repeat tracking and local edits (ProcessorTracking.cpp). The tracker exists with
    // local edits in the context or with location tracking; runShapePath is the running shape's
    // tree path when the driver hands one for the run.
    void createSRTracker();
    void resetSRTracker();
    void trackBranch(bool taken);
    void trackSuccessor(std::size_t position, std::int32_t ruleIndex);
    void applyLocalEdits(const LocalEditSet& edits);
    bool checkLocalEditType(const RuleAttributeTable& table, const std::wstring& key, std::int32_t expected,
                            const util::Version& version);
    std::unique_ptr<SRTracker> srTracker;
    std::vector<std::int32_t> runShapePath;

    // A string or enum constant of the rule file as a reference counted on this machine: every
    // thread pushing the file's constants would otherwise write their shared counts (and the
    // cache lines of the rule file they lie among). The machine's count holds the rule file, so a
    // constant outlives every reference that leaves the run.
    vm::TypedRef stringConstantRef(const std::shared_ptr<std::wstring>& constant);
    vm::TypedRef enumConstantRef(const std::shared_ptr<LBC::Enum>& constant);

private:
    void addLumoError(std::int32_t level, const std::wstring& message);
    // A constant of the running rule file counted on constantPin (made here), else on its own.
    template <typename Constant> vm::TypedRef constantRef(const std::shared_ptr<Constant>& constant, vm::RefClass cls);

    std::unique_ptr<ProcRunCache::Content> ownScratch;
    int nestedInterpretations = 0;
    // Owns the derivation context's rule file; made with the first string constant pushed, dropped
    // with a new context.
    std::shared_ptr<void> constantPin;
    // Frames of returned calls, kept with their slot storage for the next calls.
    std::vector<std::unique_ptr<CallFrame>> spareFrames;
    // The block of a finished run's working copy that no leaf took, for the next run's copy: a
    // fresh block per run was memory no cache held yet, its slab held until the tree's free.
    // Given back with a new context.
    void* spareCopyBlock = nullptr;
    std::unique_ptr<Shape> workingCopyOf(const Shape& shape);
    void dropWorkingCopy(std::unique_ptr<Shape> copy) noexcept;
    // The called methods whose sound verdict this machine has read; forgotten with a new context.
    vm::VerifiedMethods verifiedMethods;
};

// The builtin's name from the builtin table, widened; empty for 599 and other ids outside it.
std::wstring getBuiltinName(std::int32_t id);
