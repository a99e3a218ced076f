#include "moxx/StatusException.h"

namespace moxx {

StatusException::StatusException(mox::Status status) : status(status) {}

StatusException::StatusException(mox::Status status, const std::string& msg)
    : status(status), message(std::string(mox::getStatusDescription(status)) + " " + msg) {}

StatusException::~StatusException() = default;

const char* StatusException::what() const noexcept {
    return message.empty() ? mox::getStatusDescription(status) : message.c_str();
}

} // namespace moxx
