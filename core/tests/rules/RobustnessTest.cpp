// Damaged compiled rule files either link or fail with a std::exception: no crash, no hang and
// no allocation beyond what the data can hold (the sanitizer build runs the same cases).
#include "RulesTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The largest single allocation since the last reset, seen by the replaced operator new below.
std::atomic<std::size_t> largestAllocation{0};

void* allocate(std::size_t size) {
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// No linking run needs more than this in one piece (pool tables of 65535 slots, 64 KiB read
// chunks); a size taken unchecked from a file would be far larger.
constexpr std::size_t ALLOCATION_LIMIT = 1 << 20;

enum class Outcome { Linked, Failed };

// Links the bytes; any exception that is not a std::exception fails the test.
Outcome tryLink(const std::vector<std::uint8_t>& bytes, const std::string& what) {
    largestAllocation = 0;
    Outcome outcome = Outcome::Failed;
    try {
        rulestest::link(bytes);
        outcome = Outcome::Linked;
    } catch (const std::exception&) {
    } catch (...) {
        ADD_FAILURE() << what << ": an exception that is not a std::exception";
    }
    EXPECT_LE(largestAllocation.load(), ALLOCATION_LIMIT) << what;
    return outcome;
}

std::vector<std::uint8_t> fixtureBytes(const std::filesystem::path& path) {
    return testsupport::lbc::assemble(testsupport::lbc::readText(path));
}

} // namespace

// Every replaceable form that allocates goes through allocate(), so the sanitizers see
// allocations and releases of one kind (malloc and free).
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

TEST(LBCRobustness, EveryPrefixOfEachFixtureLinksOrFails) {
    const auto files = testsupport::lbc::fixtureFiles();
    ASSERT_GE(files.size(), 4u);
    for (const auto& file : files) {
        const std::vector<std::uint8_t> whole = fixtureBytes(file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(tryLink(whole, file.filename().string()), Outcome::Linked) << file;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_EQ(tryLink(prefix, file.filename().string() + " cut at " + std::to_string(size)), Outcome::Failed);
        }
        testing::internal::GetCapturedStderr();
    }
}

TEST(LBCRobustness, EverySingleByteFlipOfASmallFixtureLinksOrFails) {
    const std::vector<std::uint8_t> whole = fixtureBytes(testsupport::lbc::fixtureFolder() / "small_rule.lbca");
    ASSERT_LT(whole.size(), 2000u);
    std::size_t linked = 0, failed = 0;
    testing::internal::CaptureStderr();
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (std::uint8_t mask : {0xFF, 0x01, 0x80, 0x7F}) {
            std::vector<std::uint8_t> flipped = whole;
            flipped[at] ^= mask;
            const Outcome outcome = tryLink(flipped, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
            (outcome == Outcome::Linked ? linked : failed) += 1;
        }
    }
    testing::internal::GetCapturedStderr();
    // Both outcomes occur: flips in texts still link, flips in the structure do not.
    EXPECT_GT(linked, 0u);
    EXPECT_GT(failed, 0u);
}

TEST(LBCRobustness, SizesFromTheFileAreBoundedByTheData) {
    // Each declares far more than the few bytes that follow it.
    const char* const texts[] = {
        "class T\nattribute Code u2=1 u2=0 u4=0x7FFFFFF0 0102\n",
        "class T\nattribute Blob length=0x7FFFFFFF 0102\n",
        "class T\npool raw 02 7FFFFFF0 41\n",
        "class T\nattribute InnerClasses u2=0xFFFF 0001\n",
        "class T\nattribute StackMap u2=0xFFFF u2=0 u2=0xFFFF 01\n",
        "class T\nattribute RuntimeVisibleAnnotations u2=0xFFFF u2=1 u2=0xFFFF\n",
        "class T\nattribute RuntimeVisibleAnnotations u2=1 u2=1 u2=1 u2=1 5B u2=0xFFFF 73\n",
        "class T\nattribute LocalVariableTable u2=0xFFFF 00\n",
        "class T\nattribute Exceptions u2=0xFFFF\n",
    };
    for (const char* text : texts) {
        testsupport::lbc::ClassFile file = testsupport::lbc::parse(text);
        std::vector<std::uint8_t> bytes = file.bytes();
        EXPECT_EQ(tryLink(bytes, text), Outcome::Failed) << text;
        EXPECT_EQ(rulestest::failureOf([&] { rulestest::link(bytes); }), "Reading LBC failed: unexpected end of data.")
            << text;
    }
    // Counts of 65535 members or pool slots over a few bytes.
    testsupport::lbc::ClassFile members = testsupport::lbc::parse("class T\n");
    std::vector<std::uint8_t> bytes = members.bytes();
    const std::size_t fieldsAt = 10 + members.pool().bytes().size() + 8;
    for (std::size_t at : {fieldsAt, fieldsAt + 2, fieldsAt + 4, std::size_t(8)}) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[at] = damaged[at + 1] = 0xFF;
        EXPECT_EQ(tryLink(damaged, "count at " + std::to_string(at)), Outcome::Failed);
    }
}
