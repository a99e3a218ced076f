#pragma once

#include <COLLADASaxFWLIErrorHandler.h>

#include <string>

namespace collada {

// Collects the parser's and the loader's errors of a load, one per line, except the two schema
// violations that common exporters write and that the decoder reads regardless.
class ValidationErrorHandler final : public COLLADASaxFWL::IErrorHandler {
public:
    ValidationErrorHandler() = default;
    ValidationErrorHandler(const ValidationErrorHandler&) = delete;
    ValidationErrorHandler& operator=(const ValidationErrorHandler&) = delete;

    // Never asks the loader to stop.
    bool handleError(const COLLADASaxFWL::IError* error) override;

    const std::string& errors() const { return collected; }

private:
    void append(const std::string& text);

    std::string collected;
};

} // namespace collada
