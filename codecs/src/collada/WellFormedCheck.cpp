#include "collada/WellFormedCheck.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <limits>
#include <string_view>

namespace collada {

namespace {

struct ParseState {
    xmlParserCtxtPtr context = nullptr;
    bool colladaStarted = false;
    std::optional<std::string> problem;
};

// The loader starts a COLLADA element wherever it meets one, under another root too. The parser
// hands on no element after its first error, to the loader neither.
void startElement(void* user, const xmlChar* name, const xmlChar**) {
    const std::string_view text(reinterpret_cast<const char*>(name));
    const std::string_view local = text.substr(text.find(':') + 1);
    if (local == "COLLADA")
        static_cast<ParseState*>(user)->colladaStarted = true;
}

void endElement(void*, const xmlChar*) {}
void characters(void*, const xmlChar*, int) {}
void ignoreWarning(void*, const char*, ...) {}

// The parser files the error in its context before it calls here.
void noteError(void* user, const char*, ...) {
    auto& state = *static_cast<ParseState*>(user);
    if (state.problem)
        return;
    const xmlError& error = state.context->lastError;
    std::string message = error.message != nullptr ? error.message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    state.problem = "the document is not well-formed XML at line " + std::to_string(error.line) + ": " + message;
    xmlStopParser(state.context);
}

// The loader's handler is a SAX1 one (not marked as SAX2) with callbacks for elements, text, errors
// and fatal errors, and every error or fatal error fails its load; warnings, which the loader
// leaves to libxml2's default output, are dropped here.
xmlSAXHandler makeHandler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = startElement;
    handler.endElement = endElement;
    handler.characters = characters;
    handler.warning = ignoreWarning;
    handler.error = noteError;
    handler.fatalError = noteError;
    return handler;
}

} // namespace

std::optional<std::string> findWellFormednessProblem(const std::string& document) {
    if (document.empty() || document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // Before any of the loader's parses, which all follow this check.
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    xmlSAXHandler handler = makeHandler();
    ParseState state;
    state.context = xmlCreateMemoryParserCtxt(document.data(), static_cast<int>(document.size()));
    if (state.context == nullptr)
        return "the XML parser could not be set up";
    // The loader's settings.
    state.context->replaceEntities = 1;
    state.context->linenumbers = 1;
    state.context->validate = 0;
    if (state.context->sax != reinterpret_cast<xmlSAXHandlerPtr>(&xmlDefaultSAXHandler))
        xmlFree(state.context->sax);
    state.context->sax = &handler;
    state.context->userData = &state;
    xmlParseDocument(state.context);
    state.context->sax = nullptr;
    if (state.context->myDoc != nullptr) {
        xmlFreeDoc(state.context->myDoc);
        state.context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(state.context);
    // Text in which no COLLADA element came before the error fails on its version.
    if (!state.colladaStarted)
        return std::nullopt;
    return state.problem;
}

} // namespace collada
