#pragma once

#include <memory>

namespace common {

// Value order of shared materials and textures, so that equal content shares one entry; an
// absent one sorts first.
struct ContentLess {
    template <typename T> bool operator()(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) const {
        if (!a || !b)
            return !a && b;
        return *a < *b;
    }
};

} // namespace common
