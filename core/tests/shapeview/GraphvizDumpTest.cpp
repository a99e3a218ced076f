/*
 * Dumps a shape tree as Graphviz text, compares the file byte for byte, then lets the dot program
 * render it to prove that the syntax is accepted.
 */
#include "ShapeViewRequest.h"
#include "testsupport/HandMadeTree.h"

#include "moxx/DebugUtils.h"
#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// Binary mode keeps line ends as written. A file that cannot be opened gives an empty string,
// which then fails the comparison.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GraphvizDump, GenerateContextFormWalksTheInitialShapesTreeDepthFirst) {
    testsupport::HandMadeTree f;
    Request request(f);
    request.floatReports = {{4, 2.5}};
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.path() / "tree.dot";
    moxx::DebugUtils::dump(*request.context, 0, path.wstring());
    EXPECT_EQ(request.derivations, 1);

    // Root 1, A 2, B 3, A1 4: depth first is 1, 2, 4, 3.
    const std::string empty = "\\nreports {\\n}\"];\n";
    // Each shape is written as the edge from its parent followed by its own node, and the root's
    // edge starts at 0. Only shape 4 has a report to list.
    EXPECT_EQ(readFile(path), "digraph {\n0 -> 1;\n1 [label=\"1" + empty + "1 -> 2;\n2 [label=\"2" + empty +
                                  "2 -> 4;\n4 [label=\"4\\nreports {\\n   floats : [ (f = 2.5) ]\\n}\"];\n1 -> 3;\n"
                                  "3 [label=\"3" +
                                  empty + "}\n");
    // The dot program has to be installed: without it the test fails here and is not skipped.
    ASSERT_TRUE(testsupport::haveProgram("dot"));
    const auto svg = testsupport::runCommand("dot -Tsvg " + testsupport::shellQuote(path.string()));
    EXPECT_EQ(svg.exitCode, 0) << svg.output;
    EXPECT_NE(svg.output.find("<svg"), std::string::npos);
    EXPECT_NE(svg.output.find("(f = 2.5)"), std::string::npos) << svg.output;

    // The request's list has two entries, so index 3 lies past its end.
    EXPECT_THROW(moxx::DebugUtils::dump(*request.context, 3, (dir.path() / "bad.dot").wstring()), std::out_of_range);
}

} // namespace
