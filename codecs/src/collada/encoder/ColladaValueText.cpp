#include "collada/encoder/ColladaValueText.h"

#include "collada/encoder/ColladaSetAsideTexts.h"
#include "moxx/EncodeTasks.h"

#include <COLLADABUNativeString.h>
#include <COLLADASWStreamWriter.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace collada {

namespace {

// Values per run: about half a megabyte of text, so that a run's file and text stay small while
// the pieces outnumber the workers on any list worth splitting.
constexpr std::size_t RUN_VALUES = 32768;

// The type a value is written as: 32-bit indices as the unsigned long values of the packaged writer.
template <typename T> using Written = std::conditional_t<std::is_same_v<T, std::uint32_t>, unsigned long, T>;

const std::string RUN_ELEMENT = "r";
constexpr std::string_view RUN_OPEN = "<r>";
constexpr std::string_view RUN_CLOSE = "</r>";

// An anonymous file in memory for a run's writer, closed with this object.
class RunFile {
public:
    RunFile() : descriptor(::memfd_create("mox-collada-run", MFD_CLOEXEC)) {}
    ~RunFile() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    RunFile(const RunFile&) = delete;
    RunFile& operator=(const RunFile&) = delete;

    bool valid() const { return descriptor >= 0; }
    std::string procPath() const { return "/proc/self/fd/" + std::to_string(descriptor); }

    // The whole file; false when it cannot be read.
    bool read(std::string& out) const {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || status.st_size < 0)
            return false;
        out.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(descriptor, out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int descriptor;
};

// The writer has one form for integers, their decimal digits: a run of them is written here
// without a writer and its file.
template <typename T> constexpr bool DIGITS_HERE = std::is_integral_v<Written<T>>;

// The text sw.appendValues(run) gives as an element's first content, without the space it
// writes after the last value. False when the run's writer failed.
template <typename T> bool runText(std::span<const T> run, std::string& text) {
    if constexpr (DIGITS_HERE<T>) {
        static_assert(std::is_unsigned_v<Written<T>>, "the digits are counted without a sign");
        // Sized exactly first: a set-aside text is held with its capacity until the forward.
        std::size_t length = run.empty() ? 0 : run.size() - 1;
        for (const T value : run) {
            std::size_t digits = 1;
            for (Written<T> rest = value; rest >= 10; rest /= 10)
                ++digits;
            length += digits;
        }
        text.resize(length);
        char* at = text.data();
        char* const end = at + length;
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (i > 0)
                *at++ = ' ';
            at = std::to_chars(at, end, static_cast<Written<T>>(run[i])).ptr;
        }
        return !text.empty();
    }
    RunFile file;
    if (!file.valid())
        return false;
    try {
        // Destroying the writer closes the element and flushes it into the file.
        COLLADASW::StreamWriter writer(COLLADABU::NativeString(file.procPath()), true);
        writer.openElement(RUN_ELEMENT);
        writer.appendValues(std::vector<Written<T>>(run.begin(), run.end()));
    } catch (...) {
        return false;
    }
    std::string all;
    if (!file.read(all))
        return false;
    const std::size_t open = all.find(RUN_OPEN);
    if (open == std::string::npos || !std::string_view(all).ends_with(std::string(" ").append(RUN_CLOSE)))
        return false;
    const std::size_t begin = open + RUN_OPEN.size();
    text.assign(all, begin, all.size() - RUN_CLOSE.size() - 1 - begin);
    return !text.empty();
}

// Appends the runs of one list in order on the calling thread. appendValues of one value writes a
// separating space before it once the element has text, and so does appendText here before a
// run's text (made without its last space); the list ends with the space appendValues writes
// after its last value.
template <typename T> class RunAppender {
public:
    RunAppender(COLLADASW::StreamWriter& sw, std::span<const T> values, std::size_t runs, SetAsideTexts* setAside)
        : sw(sw), values(values), setAside(setAside), texts(runs), ready(new std::atomic<bool>[runs]) {
        for (std::size_t i = 0; i < runs; ++i)
            ready[i].store(false, std::memory_order_relaxed);
    }

    std::span<const T> run(std::size_t i) const {
        const std::size_t begin = i * RUN_VALUES;
        return std::span<const T>(values.data() + begin, std::min(RUN_VALUES, values.size() - begin));
    }
    // On any thread: the run's text, or nothing when its writer failed (the run is then written here).
    void make(std::size_t i) {
        if (!runText(run(i), texts[i]))
            texts[i].clear();
        ready[i].store(true, std::memory_order_release);
    }
    std::size_t next() const { return appended; }
    // On the calling thread: appends the runs made so far that are next in order.
    void appendReady() {
        while (appended < texts.size() && ready[appended].load(std::memory_order_acquire))
            appendMade(appended++);
    }
    // On the calling thread, for the next run: writes it straight through sw (integers as the text
    // of their digits), never set aside, as sw would have written it.
    void appendDirect() {
        const std::size_t i = appended++;
        if constexpr (DIGITS_HERE<T>) {
            if (!runText(run(i), texts[i]))
                texts[i].clear();
            appendMade(i, false);
        } else {
            appendValues(i);
        }
    }
    void end() { sw.appendText(" "); }

private:
    void appendMade(std::size_t i, bool asideIfItFits = true) {
        if (texts[i].empty()) {
            appendValues(i);
            return;
        }
        if (i > 0)
            sw.appendText(" ");
        static const std::string marker(1, SetAsideTexts::MARKER);
        if (asideIfItFits && setAside != nullptr && setAside->take(texts[i])) {
            sw.appendText(marker);
            return;
        }
        sw.appendText(texts[i]);
        std::string().swap(texts[i]);
    }
    void appendValues(std::size_t i) {
        for (const T value : run(i))
            sw.appendValues(static_cast<Written<T>>(value));
    }

    COLLADASW::StreamWriter& sw;
    const std::span<const T> values;
    SetAsideTexts* setAside;
    std::vector<std::string> texts;
    std::unique_ptr<std::atomic<bool>[]> ready;
    std::size_t appended = 0;
};

template <typename T>
void appendRuns(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, std::span<const T> values,
                SetAsideTexts* setAside) {
    const std::size_t runs = (values.size() + RUN_VALUES - 1) / RUN_VALUES;
    if (runs < 2) {
        sw.appendValues(std::vector<Written<T>>(values.begin(), values.end()));
        return;
    }
    RunAppender<T> appender(sw, values, runs, setAside);
    if (tasks == nullptr) {
        for (std::size_t i = 0; i < runs; ++i)
            appender.appendDirect();
        appender.end();
        return;
    }
    const std::thread::id caller = std::this_thread::get_id();
    // The calling thread writes a run it takes straight through sw when every run before it is
    // written, so that without workers no run goes through a writer of its own.
    tasks->run(runs, [&](std::size_t i) {
        if (std::this_thread::get_id() != caller) {
            appender.make(i);
            return;
        }
        appender.appendReady();
        if (appender.next() == i)
            appender.appendDirect();
        else
            appender.make(i);
        appender.appendReady();
    });
    appender.appendReady();
    appender.end();
}

} // namespace

void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, std::span<const double> values,
                     SetAsideTexts* setAside) {
    appendRuns(sw, tasks, values, setAside);
}

void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, std::span<const unsigned long> values,
                     SetAsideTexts* setAside) {
    appendRuns(sw, tasks, values, setAside);
}

void appendValueList(COLLADASW::StreamWriter& sw, moxx::EncodeTasks* tasks, std::span<const std::uint32_t> values,
                     SetAsideTexts* setAside) {
    appendRuns(sw, tasks, values, setAside);
}

} // namespace collada
