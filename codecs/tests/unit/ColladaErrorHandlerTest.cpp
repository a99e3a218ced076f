/*
 * Feeds hand-built errors to the COLLADA error handler and checks two separate answers: whether
 * handleError asks for the parse to stop, and what text errors() has gathered. Parser errors are
 * wrapped in a SaxParserError first, while loader errors go in directly. Most violations are noted
 * and the parse goes on, two kinds are dropped without a trace, and a missing required attribute
 * is both noted and fatal.
 */
#include "collada/ValidationErrorHandler.h"

#include <COLLADASaxFWLSaxFWLError.h>
#include <COLLADASaxFWLSaxParserError.h>
#include <GeneratedSaxParserParserError.h>

#include <gtest/gtest.h>

namespace {

using GeneratedSaxParser::ParserError;

// The packaged loader is built without schema validation, so documents never raise the two
// ignored kinds; the rules are checked on the handler itself.
TEST(ColladaErrorHandler, IgnoresOnlyTheTwoCommonViolations) {
    struct Case {
        ParserError::ErrorType type;
        const char* element;
        const char* additional;
        bool ignored;
    };
    // Each ignored violation stands beside near misses. MIN_OCCURS is dropped for "effect" but
    // reported for "mesh", and the sibling rule needs both the element "extra" and the sibling
    // fx_profile_abstract, so changing either one must bring the message back.
    const Case cases[] = {
        {ParserError::ERROR_VALIDATION_MIN_OCCURS_UNMATCHED, "effect", "", true},
        {ParserError::ERROR_VALIDATION_MIN_OCCURS_UNMATCHED, "mesh", "", false},
        {ParserError::ERROR_VALIDATION_SEQUENCE_PREVIOUS_SIBLING_NOT_PRESENT, "extra", "sibling: fx_profile_abstract",
         true},
        {ParserError::ERROR_VALIDATION_SEQUENCE_PREVIOUS_SIBLING_NOT_PRESENT, "extra", "sibling: asset", false},
        {ParserError::ERROR_VALIDATION_SEQUENCE_PREVIOUS_SIBLING_NOT_PRESENT, "node", "sibling: fx_profile_abstract",
         false},
        {ParserError::ERROR_VALIDATION_MAX_OCCURS_EXCEEDED, "effect", "", false},
    };
    for (const Case& c : cases) {
        // Messages pile up inside a handler, so each case gets a new one; a shared handler would
        // carry earlier text into the comparison.
        collada::ValidationErrorHandler handler;
        const ParserError parserError(ParserError::SEVERITY_ERROR_NONCRITICAL, c.type, c.element, nullptr, 3, 4,
                                      c.additional);
        const COLLADASaxFWL::SaxParserError error(parserError);
        // False is expected for the reported violations too: noting an error does not by itself
        // end the parse.
        EXPECT_FALSE(handler.handleError(&error));
        if (c.ignored)
            EXPECT_EQ(handler.errors(), "") << c.element << " " << c.additional;
        else
            EXPECT_EQ(handler.errors(), "COLLADA parsing error: " + parserError.getErrorMessage())
                << c.element << " " << c.additional;
    }
}

// The loader reads required attributes without looking whether the parser found them.
TEST(ColladaErrorHandler, AMissingRequiredAttributeStopsTheParse) {
    collada::ValidationErrorHandler handler;
    const ParserError parserError(ParserError::SEVERITY_ERROR_NONCRITICAL,
                                  ParserError::ERROR_REQUIRED_ATTRIBUTE_MISSING, "param", "type", 3, 4, "");
    const COLLADASaxFWL::SaxParserError error(parserError);
    EXPECT_TRUE(handler.handleError(&error));
    EXPECT_EQ(handler.errors(), "COLLADA parsing error: " + parserError.getErrorMessage());
}

TEST(ColladaErrorHandler, LoaderErrorsCarryTheirLocationOnePerLine) {
    collada::ValidationErrorHandler handler;
    COLLADASaxFWL::SaxFWLError first(COLLADASaxFWL::SaxFWLError::ERROR_UNRESOLVED_REFERENCE, "no #x");
    first.setLineNumber(12);
    first.setColumnNumber(7);
    // No position is set here, which is why the second message is expected to show 0/0.
    COLLADASaxFWL::SaxFWLError second(COLLADASaxFWL::SaxFWLError::ERROR_UNEXPECTED_ELEMENT, "odd");
    EXPECT_FALSE(handler.handleError(&first));
    EXPECT_FALSE(handler.handleError(&second));
    // The newline separates messages and does not end them: there is none after the last one.
    EXPECT_EQ(handler.errors(),
              "COLLADA loader detected invalid file structure or references at location (12/7): no #x\n"
              "COLLADA loader detected invalid file structure or references at location (0/0): odd");
}

} // namespace
