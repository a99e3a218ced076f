#include "common/RoomFaultedAhead.h"
#include "mox/OutputCallbacks.h"
#include "testsupport/TempDir.h"
#include "unit/PieceTasks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

// A memory output with one block that already holds a little over 2 MiB, so that it lies in a
// mapping and its next byte inside a page.
struct Output {
    std::unique_ptr<mox::MemoryOutputCallbacks, void (*)(mox::MemoryOutputCallbacks*)> memory{
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr),
        [](mox::MemoryOutputCallbacks* m) { m->destroy(); }};
    std::uint64_t handle = 0;
    std::string expected;

    Output() {
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        handle = memory->open(L"test", mox::CT_GEOMETRY, L"a.txt", mox::SimpleOutputCallbacks::SE_UTF8,
                              mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
        EXPECT_EQ(status, mox::STATUS_OK);
        write(std::string(2 * MiB + 100, 'a'));
    }
    void write(const std::string& bytes) {
        ASSERT_EQ(memory->write(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  mox::STATUS_OK);
        expected += bytes;
    }
    // Where the next byte goes.
    const std::uint8_t* end() const { return memory->getBlock(0, nullptr) + expected.size(); }
    bool intact() const {
        std::size_t size = 0;
        const std::uint8_t* data = memory->getBlock(0, &size);
        return size == expected.size() && std::string(reinterpret_cast<const char*>(data), size) == expected;
    }
};

// The share of the whole pages within [from, from + bytes) that are resident.
double resident(const std::uint8_t* from, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(from) + bytes) & ~(page - 1);
    std::vector<unsigned char> pages((last - first) / page);
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(first), last - first, pages.data()), 0);
    std::size_t in = 0;
    for (unsigned char p : pages)
        in += p & 1;
    return pages.empty() ? 0.0 : static_cast<double>(in) / static_cast<double>(pages.size());
}

} // namespace

// Room for bytes known in full: the started pieces fault all of it in on the workers, and the bytes
// written into it after are kept as written.
TEST(RoomFaultedAhead, StartedPiecesFaultTheWholeRoomIn) {
    Output out;
    codecstest::ThreadsStartingTasks tasks(3);
    const std::size_t bytes = 24 * MiB + 123;
    {
        common::RoomFaultedAhead room(*out.memory, out.handle, bytes, tasks);
        const std::uint8_t* fresh = out.end();
        EXPECT_EQ(resident(fresh + 4 * MiB, bytes - 4 * MiB), 0.0);
        room.faultInAhead();
        room.finish();
        EXPECT_EQ(tasks.starts, 1);
        EXPECT_EQ(resident(fresh, bytes), 1.0);
        std::string text(bytes, 'b');
        text[0] = 'c';
        text.back() = 'd';
        out.write(text);
    }
    EXPECT_TRUE(out.intact());
}

// Room for bytes made in pieces before they are written: each piece faults in as much room as it
// made, and the room past what was made stays untouched.
TEST(RoomFaultedAhead, MadeBytesFaultInAsMuchRoom) {
    Output out;
    codecstest::ThreadCountTasks tasks(4);
    const std::size_t bytes = 64 * MiB;
    common::RoomFaultedAhead room(*out.memory, out.handle, bytes, tasks);
    const std::uint8_t* fresh = out.end();
    tasks.run(5, [&](std::size_t) { room.faultInNext(MiB); });
    EXPECT_EQ(resident(fresh, 5 * MiB), 1.0);
    // Huge pages around the last piece may reach a little further.
    EXPECT_EQ(resident(fresh + 10 * MiB, bytes - 10 * MiB), 0.0);
    out.write(std::string(5 * MiB, 'e'));
    EXPECT_TRUE(out.intact());
}

// Nothing is reserved or started where it could not help: tasks without workers, too little room,
// or an output that does not keep its bytes in memory.
TEST(RoomFaultedAhead, LeavesWhatItCannotHelpAlone) {
    {
        Output out;
        codecstest::ThreadsStartingTasks alone(0);
        common::RoomFaultedAhead room(*out.memory, out.handle, 32 * MiB, alone);
        room.faultInAhead();
        room.faultInNext(8 * MiB);
        EXPECT_EQ(alone.starts, 0);
        out.write(std::string(8 * MiB, 'f'));
        EXPECT_TRUE(out.intact());
    }
    {
        Output out;
        codecstest::ThreadsStartingTasks tasks(2);
        common::RoomFaultedAhead room(*out.memory, out.handle, common::RoomFaultedAhead::MIN_BYTES - 1, tasks);
        room.faultInAhead();
        EXPECT_EQ(tasks.starts, 0);
    }
    testsupport::TempDir dir;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    std::unique_ptr<mox::FileOutputCallbacks, void (*)(mox::FileOutputCallbacks*)> files(
        mox::FileOutputCallbacks::create(dir.path().wstring().c_str(), mox::SimpleOutputCallbacks::SE_UTF8, nullptr,
                                         &status),
        [](mox::FileOutputCallbacks* f) { f->destroy(); });
    ASSERT_EQ(status, mox::STATUS_OK);
    const std::uint64_t handle = files->open(L"test", mox::CT_GEOMETRY, L"a.txt", mox::SimpleOutputCallbacks::SE_UTF8,
                                             mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    ASSERT_EQ(status, mox::STATUS_OK);
    codecstest::ThreadsStartingTasks tasks(2);
    common::RoomFaultedAhead room(*files, handle, 32 * MiB, tasks);
    room.faultInAhead();
    EXPECT_EQ(tasks.starts, 0);
    EXPECT_EQ(files->close(handle, nullptr, 0), mox::STATUS_OK);
}
