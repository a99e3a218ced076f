#pragma once

#include <cstdint>

namespace util::poly2d {

// Which input corner a vertex comes from; all ones where it names none (cut vertices keep the
// polygon and ring their edge shares).
struct MultiPolygonVertexIdentifier {
    std::uint32_t polygon;
    std::uint32_t ring;
    std::uint32_t vertex;
};

} // namespace util::poly2d
