#include "resources/BuiltinAssets.h"

#include <stdexcept>
#include <string>

namespace BuiltinAssets {

namespace {

[[noreturn]] void illegal(const char* function, const std::shared_ptr<moxx::URI>& uri) {
    throw std::runtime_error(std::string("BuiltinAssets::") + function + ": illegal URI '" +
                             (uri ? uri->getUTF8String() : std::string()) + "'.");
}

} // namespace

bool isBuiltinGeometry(const moxx::URI&) {
    return false;
}

std::shared_ptr<moxx::Geometry> getBuiltinGeometry(const std::shared_ptr<moxx::URI>& uri) {
    illegal("getBuiltinGeometry", uri);
}

const BuiltinTexture* findBuiltinTexture(const moxx::URI&) {
    return nullptr;
}

std::shared_ptr<moxx::Texture> getBuiltinTexture(const std::shared_ptr<moxx::URI>& uri) {
    illegal("getBuiltinTexture", uri);
}

} // namespace BuiltinAssets
