#pragma once

#include "generate/ShapeTree.h"

#include <cstdint>
#include <memory>
#include <set>

class Processor;
class RuleMethodTable;
class Shape;
struct EnvironmentSettings;

// Where the products of finished rule runs go: the tree itself, or the record of a subtree that a
// worker derives on its own (SubtreeRound.cpp). States, parents and children are set by the merge.
class RunSink {
public:
    virtual ~RunSink();
    // Links child under parent (the sink owns it from here) and counts it at its depth.
    virtual void addChild(Shape* parent, Shape* child) = 0;
    virtual void queue(Shape* shape) = 0;
    virtual void leaf(Shape* shape) = 0;
    virtual void occluder(Shape* maker, Shape* shape, const ShapeTree::OccluderLabelSetPtr& labels) = 0;
    virtual void intraOcclusionQuery(Shape* shape) = 0;
    virtual void readAttributes(const std::set<std::int32_t>& indices) = 0;
    virtual void errors(Shape* shape, const ShapeTree::LumoErrors& list) = 0;
    virtual void print(Shape* shape, const std::wstring& text) = 0;
    virtual void boolReports(Shape* shape, const moxx::Reports::BoolReports& list) = 0;
    virtual void floatReports(Shape* shape, const moxx::Reports::FloatReports& list) = 0;
    virtual void stringReports(Shape* shape, const moxx::Reports::StringReports& list) = 0;
    virtual void localEdits(Shape* shape, const ShapeTree::SRDataPtr& data) = 0;
};

// Takes what one finished rule run of shape produced into the sink: a failed run or an unknown
// rule makes the shape a leaf; a sound run adds its successors (queued) or its working copy (a
// leaf), its occluder shapes, its occlusion-query flag, its local-edit record and its tables.
// util::RuntimeErrorST when the machine's shape stack still holds more than one shape.
void mergeFinishedRun(RunSink& sink, Processor& machine, Shape* shape, const RuleMethodTable& methods);
// The same into the tree.
void mergeFinishedRun(ShapeTree& tree, Processor& machine, Shape* shape, const RuleMethodTable& methods);

// The depth and width limits after a merged run of shape: a limit passed adds its error record to
// the shape and sets abort; once abort is set, the queue is emptied ("NIL" shapes removed, the
// others kept as derived and childless).
void enforceDerivationLimits(ShapeTree& tree, Shape* shape, const EnvironmentSettings& settings, bool& abort);

inline constexpr const wchar_t* DEPTH_LIMIT_TEXT = L"Maximum derivation depth reached (%d), aborting generate()!";
inline constexpr const wchar_t* WIDTH_LIMIT_TEXT = L"Maximum derivation width reached (%d), aborting derivation!";

// The error record of a passed limit (one of the texts above with the limit), also logged as a
// warning naming the initial shape: the tree that is still encoded lacks the rest of the model,
// and a host without the error encoder must hear of it too.
std::shared_ptr<moxx::LumoError> limitErrorRecord(const ShapeTree& tree, const wchar_t* format, std::int32_t limit);
