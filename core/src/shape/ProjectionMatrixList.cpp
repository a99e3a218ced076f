/*
 * Changes are built in a fresh vector and published by replacing the pointer, which leaves other
 * holders' lists untouched.
 */
#include "shape/ProjectionMatrixList.h"

#include <algorithm>

void ProjectionMatrixList::resize(std::size_t n) {
    if (n == size())
        return;
    if (n == 0) {
        matrices.reset();
        return;
    }
    auto changed = std::make_shared<std::vector<Matrix>>(begin(), begin() + std::min(n, size()));
    changed->resize(n);
    matrices = std::move(changed);
}

void ProjectionMatrixList::set(std::size_t i, const Matrix& m) {
    // The old list lives until the last line, so m may refer into it.
    auto changed = std::make_shared<std::vector<Matrix>>(begin(), end());
    if (changed->size() <= i)
        changed->resize(i + 1);
    (*changed)[i] = m;
    matrices = std::move(changed);
}
