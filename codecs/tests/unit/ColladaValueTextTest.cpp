#include "collada/encoder/ColladaValueText.h"
#include "PieceTasks.h"
#include "collada/encoder/ColladaSetAsideTexts.h"
#include "testsupport/TempDir.h"

#include <COLLADABUNativeString.h>
#include <COLLADASWStreamWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <type_traits>
#include <vector>

namespace {

using codecstest::BackwardTasks;
using codecstest::ThreadedTasks;

// The file's bytes as setAside forwards them in blocks of blockSize; every block but the last
// must be whole.
std::string forwarded(const std::string& path, collada::SetAsideTexts& setAside, std::size_t blockSize, bool& paired) {
    std::string out;
    std::size_t shortBlocks = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    paired = setAside.forward(fd, blockSize, [&](const char* bytes, std::size_t length) {
        shortBlocks += length != blockSize ? 1 : 0;
        EXPECT_LE(shortBlocks, 1u) << "a short block before the last";
        EXPECT_LE(length, blockSize);
        out.append(bytes, length);
    });
    ::close(fd);
    return out;
}

// The document a writer makes of one element holding the values, appended by write; with
// setAside, as it forwards the writer's file in blocks of blockSize.
std::string documentOf(const std::function<void(COLLADASW::StreamWriter&)>& write,
                       collada::SetAsideTexts* setAside = nullptr, std::size_t blockSize = 0) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "values.dae").string();
    // The writer keeps the element's name by reference until it closes the element.
    const std::string element = "float_array";
    {
        COLLADASW::StreamWriter writer(COLLADABU::NativeString(path), true);
        writer.startDocument();
        writer.openElement(element);
        writer.appendAttribute("count", 1u);
        write(writer);
        writer.closeElement();
        writer.endDocument();
    }
    if (setAside != nullptr) {
        bool paired = false;
        const std::string out = forwarded(path, *setAside, blockSize, paired);
        EXPECT_TRUE(paired);
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 32-bit values must give the bytes of the same values appended as unsigned long.
template <typename T> void expectTheBytesOfAppendValues(const std::vector<T>& values) {
    const std::string expected = documentOf([&](COLLADASW::StreamWriter& sw) {
        if constexpr (std::is_same_v<T, std::uint32_t>)
            sw.appendValues(std::vector<unsigned long>(values.begin(), values.end()));
        else
            sw.appendValues(values);
    });
    BackwardTasks backward;
    ThreadedTasks threaded;
    for (moxx::EncodeTasks* tasks :
         {static_cast<moxx::EncodeTasks*>(nullptr), &moxx::EncodeTasks::onCallingThread(),
          static_cast<moxx::EncodeTasks*>(&backward), static_cast<moxx::EncodeTasks*>(&threaded)}) {
        const std::string got =
            documentOf([&](COLLADASW::StreamWriter& sw) { collada::appendValueList(sw, tasks, values); });
        ASSERT_EQ(got, expected) << values.size() << " values";
    }
    // Texts set aside up to a limit of none, about one run's and all, forwarded in blocks shorter
    // and longer than a run's text.
    for (const std::size_t limit : {std::size_t(0), std::size_t(400000), SIZE_MAX})
        for (const std::size_t blockSize : {std::size_t(4093), std::size_t(1) << 20}) {
            collada::SetAsideTexts setAside(limit);
            const std::string got = documentOf(
                [&](COLLADASW::StreamWriter& sw) { collada::appendValueList(sw, &threaded, values, &setAside); },
                &setAside, blockSize);
            ASSERT_EQ(got, expected) << values.size() << " values, limit " << limit << ", blocks of " << blockSize;
        }
}

// Lists around the length of one run of text and of several, with numbers whose text takes the
// writer's exponent forms, so that a lost or doubled separator at a run's edge shows.
TEST(ColladaValueText, ListsGiveTheBytesOfOneAppendOnEveryWayOfRunning) {
    const std::vector<double> samples{1.5, 0.0, -0.0001, 3.25e-7, 123456789.123, 1e300, 0.1, 1.0 / 3.0, -2.0};
    for (const std::size_t length : {0u, 7u, 32767u, 32768u, 32769u, 3u * 32768u + 17u}) {
        std::vector<double> doubles(length);
        std::vector<unsigned long> indices(length);
        std::vector<std::uint32_t> narrow(length);
        for (std::size_t i = 0; i < length; ++i) {
            doubles[i] = samples[i % samples.size()] * static_cast<double>(1 + i % 13);
            indices[i] = (i * 7919u) % 1000003u;
            // The widest values and single digits, beside the others of up to seven.
            if (i % 11 == 3)
                indices[i] = i % 2 == 0 ? ~0ul - i : i % 22;
            // Values with the top bit set show a conversion through a signed type.
            narrow[i] = i % 5 == 0 ? 0xFFFFFFFFu - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(indices[i]);
        }
        expectTheBytesOfAppendValues(doubles);
        expectTheBytesOfAppendValues(indices);
        expectTheBytesOfAppendValues(narrow);
    }
}

// Markers and texts pair up one to one; a marker too many or a text left over fails.
TEST(ColladaValueText, SetAsideTextsFillTheirMarkersInOrder) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "marked").string();
    const std::string m(1, collada::SetAsideTexts::MARKER);
    struct Case {
        std::string file;
        std::vector<std::string> texts;
        bool paired;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a" + m + "b" + m + m, {"1", "22", "333"}, true, "a1b22333"},
        {"a" + m + "b" + m, {"1"}, false, "a1b"},
        {"a" + m + "b", {"1", "2"}, false, "a1b"},
        {"", {"1"}, false, ""},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
        collada::SetAsideTexts setAside(SIZE_MAX);
        for (std::string text : c.texts)
            ASSERT_TRUE(setAside.take(text));
        bool paired = !c.paired;
        EXPECT_EQ(forwarded(path, setAside, 2, paired), c.out) << c.file;
        EXPECT_EQ(paired, c.paired) << c.file;
    }
    collada::SetAsideTexts limited(3);
    std::string text = "1234";
    EXPECT_FALSE(limited.take(text));
    EXPECT_EQ(text, "1234");
    text = "123";
    EXPECT_TRUE(limited.take(text));
    EXPECT_TRUE(text.empty());
}

} // namespace
