#pragma once

#include "moxx/OptionStates.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace moxx {
class EncodeOptionsAnnotator;
}

// What the geometry encoders' option tables share: one annotation row an option, the option
// states their validators set, and the clamp of the precision options.
namespace common::options {

struct AnnotationRow {
    const std::wstring& key;
    const std::wstring& label;
    const std::wstring& description;
    double order;
    std::int32_t group; // id of the shared group table
};

// Label, description, order and group of each row, in row order.
void annotateRows(moxx::EncodeOptionsAnnotator& annotator, const AnnotationRow* rows, std::size_t count);
template <std::size_t N> void annotateRows(moxx::EncodeOptionsAnnotator& annotator, const AnnotationRow (&rows)[N]) {
    annotateRows(annotator, rows, N);
}

// DISABLED or ENABLED; nothing without states.
void setDisabled(const std::shared_ptr<moxx::OptionStates>& states, const std::wstring& key, bool disabled);

// A vertex, normal or texture-coordinate precision within 0.00001 to 1.
double clampPrecision(double value);

} // namespace common::options
