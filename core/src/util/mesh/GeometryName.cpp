/*
 * Moves the text of a non-literal name into one shared string and points the view at it, so copies
 * stay valid.
 */
#include "util/mesh/GeometryName.h"

#include <ostream>
#include <utility>

GeometryName::GeometryName(const std::string& name) : GeometryName(std::string(name)) {}

GeometryName::GeometryName(std::string&& name) {
    if (name.empty())
        return;
    owner = std::make_shared<const std::string>(std::move(name));
    text = *owner;
}

std::ostream& operator<<(std::ostream& out, const GeometryName& name) {
    return out << name.view();
}
