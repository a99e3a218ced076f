#pragma once

#include "mox/API.h"
#include "mox/Log.h"

#include <string>
#include <vector>

namespace moxx {

// While one lives, what the calling thread logs is kept here in order instead of being written:
// work done ahead on a worker keeps its messages for the shape's turn, where replay writes them as
// they would have been written there (through the level filter and the handlers of that moment).
// Captures do not nest: a thread holds at most one.
class MOX_CORE_API LogCapture {
public:
    struct Message {
        std::wstring text;
        mox::LogLevel level;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages so far; the capture goes on with none.
    std::vector<Message> take();
    // Writes the messages in order; throws what writing one throws, leaving the rest unwritten.
    static void replay(const std::vector<Message>& messages);

private:
    std::vector<Message> messages;
};

} // namespace moxx
