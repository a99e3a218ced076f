#pragma once

#include <vector>

namespace COLLADASW {
class StreamWriter;
}
namespace moxx {
class EncodeTasks;
}

namespace collada {

// Appends values to the element open in sw with the same bytes as sw.appendValues(values). A
// long list's text is made in runs of values as pieces on tasks (null: all here), each by a
// stream writer of its own, and appended in order; when a run's writer cannot be made, the list
// is written by sw alone.
void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, const std::vector<double>& values);
void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, const std::vector<unsigned long>& values);

} // namespace collada
