/*
 * Keeps a fixed table of output formats, built on the first call and shared by reference
 * afterwards, and finds rows by exact, case-sensitive name.
 */
#include "HostEncoders.h"

#include "HostOptions.h"

namespace host {

const std::vector<HostEncoder>& hostEncoders() {
    static const std::vector<HostEncoder> rows = {
        {"obj", L"com.vorn.mox.codecs.OBJEncoder"},
        {"collada", L"com.vorn.mox.codecs.ColladaEncoder"},
    };
    return rows;
}

const HostEncoder& requireHostEncoder(const std::string& name) {
    std::string known;
    for (const HostEncoder& row : hostEncoders()) {
        if (row.name == name)
            return row;
        // After a full miss this holds "obj, collada" for the message.
        known += (known.empty() ? "" : ", ") + row.name;
    }
    throw UsageError("--encoder: unknown encoder '" + name + "' (known: " + known + ")");
}

} // namespace host
