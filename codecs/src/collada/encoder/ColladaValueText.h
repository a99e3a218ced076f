#pragma once

#include <cstdint>
#include <span>

namespace COLLADASW {
class StreamWriter;
}
namespace moxx {
class EncodeTasks;
}

namespace collada {

class SetAsideTexts;

// Appends values to the element open in sw with the same bytes as sw.appendValues(values). A
// long list's text is made in runs of values as pieces on tasks (null: all here), each by a
// stream writer of its own (integers as their digits, without one), and appended in order; when a
// run's writer cannot be made, the run is written by sw. With setAside, the runs' texts it takes
// go there, a marker each in sw.
void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, std::span<const double> values,
                     SetAsideTexts* setAside = nullptr);
void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, std::span<const unsigned long> values,
                     SetAsideTexts* setAside = nullptr);
// As for unsigned long values, each value written as one: lists the mesh holds need no copy.
void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, std::span<const std::uint32_t> values,
                     SetAsideTexts* setAside = nullptr);

} // namespace collada
