#pragma once

#include "util/math/Matrix.h"

#include <cstddef>
#include <memory>
#include <vector>

// A shape's projection matrices, one per texture-coordinate set: one immutable list that every
// copy of the shape shares, since a rule sets them up once and then copies the shape into every
// piece below; a copied list was an allocation per piece. A change makes a new list, so the
// shapes that shared the old one keep it.
class ProjectionMatrixList {
public:
    using Matrix = util::Matrix<float>;

    bool empty() const { return size() == 0; }
    std::size_t size() const { return matrices ? matrices->size() : 0; }
    const Matrix& operator[](std::size_t i) const { return (*matrices)[i]; }
    const Matrix* begin() const { return matrices ? matrices->data() : nullptr; }
    const Matrix* end() const { return begin() + size(); }

    // n matrices, new ones identities.
    void resize(std::size_t n);
    // Matrix i replaced by m, the list grown with identities up to it first.
    void set(std::size_t i, const Matrix& m);

private:
    std::shared_ptr<const std::vector<Matrix>> matrices;
};
