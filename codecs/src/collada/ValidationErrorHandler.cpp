/*
 * Turns the errors reported during a load into text that gathers in one string, and tells the
 * loader whether to go on. The error's class decides which concrete type it is cast to; parser
 * errors pass through a filter first, loader errors are all kept.
 */
#include "collada/ValidationErrorHandler.h"

#include <COLLADASaxFWLIError.h>
#include <COLLADASaxFWLSaxFWLError.h>
#include <COLLADASaxFWLSaxParserError.h>
#include <GeneratedSaxParserParserError.h>

#include <cstring>

namespace collada {

namespace {

// An error without an element name cannot be matched and is kept. The second case also needs the
// exact additional text, so an extra misplaced for another reason is still reported.
bool isIgnored(const GeneratedSaxParser::ParserError& error) {
    const char* element = error.getElement();
    if (!element)
        return false;
    if (error.getErrorType() == GeneratedSaxParser::ParserError::ERROR_VALIDATION_MIN_OCCURS_UNMATCHED)
        return std::strcmp(element, "effect") == 0;
    if (error.getErrorType() == GeneratedSaxParser::ParserError::ERROR_VALIDATION_SEQUENCE_PREVIOUS_SIBLING_NOT_PRESENT)
        return std::strcmp(element, "extra") == 0 && error.getAdditionalText() == "sibling: fx_profile_abstract";
    return false;
}

} // namespace

// Returning true asks for the load to be aborted, which happens only for a missing required
// attribute, after its message was recorded. Other errors return false, so one load can collect
// several.
bool ValidationErrorHandler::handleError(const COLLADASaxFWL::IError* error) {
    if (!error)
        return false;
    if (error->getErrorClass() == COLLADASaxFWL::IError::ERROR_SAXPARSER) {
        // The loader's accessor is not const although it only reads.
        const GeneratedSaxParser::ParserError& parserError =
            const_cast<COLLADASaxFWL::SaxParserError&>(static_cast<const COLLADASaxFWL::SaxParserError&>(*error))
                .getError();
        if (!isIgnored(parserError))
            append("COLLADA parsing error: " + parserError.getErrorMessage());
        // The loader reads a required attribute without looking whether the parser found it.
        if (parserError.getErrorType() == GeneratedSaxParser::ParserError::ERROR_REQUIRED_ATTRIBUTE_MISSING)
            return true;
    } else if (error->getErrorClass() == COLLADASaxFWL::IError::ERROR_SAXFWL) {
        const auto& loaderError = static_cast<const COLLADASaxFWL::SaxFWLError&>(*error);
        append("COLLADA loader detected invalid file structure or references at location (" +
               std::to_string(loaderError.getLineNumber()) + "/" + std::to_string(loaderError.getColumnNumber()) +
               "): " + loaderError.getErrorMessage());
    }
    return false;
}

// The line break goes before each entry but the first, so the text never ends in one. Nothing here
// empties it: a handler used for two loads holds the errors of both.
void ValidationErrorHandler::append(const std::string& text) {
    if (!collected.empty())
        collected.push_back('\n');
    collected += text;
}

} // namespace collada
