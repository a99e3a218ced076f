#include "collada/encoder/ColladaValueText.h"
#include "PieceTasks.h"
#include "testsupport/TempDir.h"

#include <COLLADABUNativeString.h>
#include <COLLADASWStreamWriter.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using codecstest::BackwardTasks;
using codecstest::ThreadedTasks;

// The document a writer makes of one element holding the values, appended by write.
std::string documentOf(const std::function<void(COLLADASW::StreamWriter&)>& write) {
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
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T> void expectTheBytesOfAppendValues(const std::vector<T>& values) {
    const std::string expected = documentOf([&](COLLADASW::StreamWriter& sw) { sw.appendValues(values); });
    BackwardTasks backward;
    ThreadedTasks threaded;
    for (moxx::EncodeTasks* tasks :
         {static_cast<moxx::EncodeTasks*>(nullptr), &moxx::EncodeTasks::onCallingThread(),
          static_cast<moxx::EncodeTasks*>(&backward), static_cast<moxx::EncodeTasks*>(&threaded)}) {
        const std::string got =
            documentOf([&](COLLADASW::StreamWriter& sw) { collada::appendValueList(sw, tasks, values); });
        ASSERT_EQ(got, expected) << values.size() << " values";
    }
}

// Lists around the length of one run of text and of several, with numbers whose text takes the
// writer's exponent forms, so that a lost or doubled separator at a run's edge shows.
TEST(ColladaValueText, ListsGiveTheBytesOfOneAppendOnEveryWayOfRunning) {
    const std::vector<double> samples{1.5, 0.0, -0.0001, 3.25e-7, 123456789.123, 1e300, 0.1, 1.0 / 3.0, -2.0};
    for (const std::size_t length : {0u, 7u, 32767u, 32768u, 32769u, 3u * 32768u + 17u}) {
        std::vector<double> doubles(length);
        std::vector<unsigned long> indices(length);
        for (std::size_t i = 0; i < length; ++i) {
            doubles[i] = samples[i % samples.size()] * static_cast<double>(1 + i % 13);
            indices[i] = (i * 7919u) % 1000003u;
        }
        expectTheBytesOfAppendValues(doubles);
        expectTheBytesOfAppendValues(indices);
    }
}

} // namespace
