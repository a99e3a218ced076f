/*
 * Looks up what a tree recorded for a shape (errors, print text, reports) and hands it out by
 * reference, with a shared empty entry where there is none.
 */
#include "core/moxx/shapeview/ShapeTreeRecords.h"

#include "generate/ShapeTree.h"

namespace {

template <typename Entry> const Entry& tableEntry(const ShapeTree::Table<Entry>& table, const Shape& shape) {
    // One per entry type, living until the program ends, so the returned reference stays valid for
    // shapes without an entry.
    static const Entry none{};
    // Shapes whose id is not listed skip the lookup by address.
    if (table.ids.count(shape.id) == 0)
        return none;
    const Entry* entry = table.find(&shape);
    return entry != nullptr ? *entry : none;
}

} // namespace

const moxx::Shape::LumoErrors& treeErrorsOf(const ShapeTree& tree, const Shape& shape) {
    return tableEntry(tree.errors, shape);
}

const std::wstring& treePrintOf(const ShapeTree& tree, const Shape& shape) {
    return tableEntry(tree.prints, shape);
}

const moxx::Reports::BoolReports& treeBoolReportsOf(const ShapeTree& tree, const Shape& shape) {
    return tableEntry(tree.boolReports, shape);
}

const moxx::Reports::FloatReports& treeFloatReportsOf(const ShapeTree& tree, const Shape& shape) {
    return tableEntry(tree.floatReports, shape);
}

const moxx::Reports::StringReports& treeStringReportsOf(const ShapeTree& tree, const Shape& shape) {
    return tableEntry(tree.stringReports, shape);
}
