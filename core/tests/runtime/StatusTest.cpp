/*
 * Pins the fixed text behind each status code and the way the status exception builds its message
 * from that text. The first test walks a table of numeric codes through the description lookup,
 * including values outside the described range. The second builds exceptions with and without an
 * extra message and reads back the status and the text. Both compare whole strings, so a changed
 * word or full stop in a description fails here.
 */
#include "mox/Status.h"
#include "moxx/StatusException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatusDescription, EveryCodeHasItsFixedText) {
    // Codes 0 to 49 each have a row. The rows 50 and -1 lie just past either end and expect the
    // same text as code 3, so the lookup must handle a value on both sides of its range.
    const std::pair<int, const char*> table[] = {
        {0, "Ok."},
        {1, "Unspecified error."},
        {2, "Out of memory."},
        {3, "Unknown status code."},
        {4, "Not all initial shapes could be generated. Check generate errors."},
        {5, "Initial shape not compatible with encoder."},
        {6, "File not found."},
        {7, "File already exists."},
        {8, "Could not open file."},
        {9, "Could not close file."},
        {10, "Could not write to file."},
        {11, "Could not read from file."},
        {12, "Could not seek in file."},
        {13, "Could not tell write position in file."},
        {14, "Seeking not supported by callback object."},
        {15, "Empty file."},
        {16, "Invalid URI."},
        {17, "StreamAdaptor not found."},
        {18, "ResolveMapProvider not found."},
        {19, "Decoder not found."},
        {20, "Encoder not found."},
        {21, "Unable to resolve."},
        {22, "Check error parameter."},
        {23, "Key not found."},
        {24, "Key already taken."},
        {25, "Key not supported."},
        {26, "String truncated."},
        {27, "Illegal callback object."},
        {28, "Illegal log handler."},
        {29, "Illegal log level."},
        {30, "Illegal value."},
        {31, "No rule file."},
        {32, "No initial shape."},
        {33, "LBC error."},
        {34, "Not initialized."},
        {35, "Already initialized."},
        {36, "Inconsistent texture parameters."},
        {37, "Canceled."},
        {38, "Unknown attribute."},
        {39, "Unknown rule."},
        {40, "Arguments mismatch."},
        {41, "Buffer to small."},
        {42, "Unknown format."},
        {43, "Encode failed"},
        {44, "Attributes already set."},
        {45, "Attributes not set."},
        {46, "Geometry already set."},
        {47, "Geometry not set."},
        {48, "Illegal geometry."},
        {49, "No geometry."},
        {50, "Unknown status code."},
        {-1, "Unknown status code."},
    };
    // The cast lets plain integers such as -1 reach the lookup as a Status, and the streamed code
    // tells which row failed.
    for (const auto& [code, text] : table)
        EXPECT_STREQ(mox::getStatusDescription(static_cast<mox::Status>(code)), text) << "code " << code;
}

TEST(StatusException, CarriesStatusAndMessage) {
    const moxx::StatusException plain(mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(plain.getStatus(), mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_STREQ(plain.what(), "Encoder not found.");

    // An extra message goes after the description with one space between, so "Unknown format." and
    // "x" become "Unknown format. x".
    const moxx::StatusException withMessage(mox::STATUS_UNKNOWN_FORMAT, "x");
    EXPECT_EQ(withMessage.getStatus(), mox::STATUS_UNKNOWN_FORMAT);
    EXPECT_STREQ(withMessage.what(), "Unknown format. x");

    // Assigning over a copy that already holds a text must replace that text as well as the
    // status.
    moxx::StatusException copy = withMessage;
    copy = plain;
    EXPECT_STREQ(copy.what(), "Encoder not found.");
}

} // namespace
