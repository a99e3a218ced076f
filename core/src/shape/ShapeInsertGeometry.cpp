#include "shape/Shape.h"

#include "util/mesh/CoreGeometry.h"

#include <cmath>

using util::Matrix;
using util::Vector3;

void Shape::insertGeometry(const Vector3<float>& assetSize) {
    bool unset[3];
    float ratio[3];
    int unsetCount = 0;
    for (int a = 0; a < 3; ++a) {
        unset[a] = std::fabs(scopeSize[a]) < 1e-4f;
        unsetCount += unset[a] ? 1 : 0;
        // A flat asset axis scales like the scope: ratio 1.
        ratio[a] = std::fabs(assetSize[a]) > 1e-8f ? scopeSize[a] / assetSize[a] : 1.f;
    }
    if (unsetCount == 0)
        return;
    if (unsetCount == 1) {
        // The free axis follows the mean stretch of the two set ones; the origin stays.
        const int a = unset[0] ? 0 : unset[1] ? 1 : 2;
        scopeSize[a] = 0.5f * (ratio[(a + 1) % 3] + ratio[(a + 2) % 3]) * assetSize[a];
        return;
    }
    if (unsetCount == 2) {
        const int k = !unset[0] ? 0 : !unset[1] ? 1 : 2;
        for (int a = 0; a < 3; ++a)
            if (unset[a])
                scopeSize[a] = ratio[k] * assetSize[a];
    } else {
        scopeSize = assetSize;
    }
    // The asset's own origin stays at the scope origin on the axes that were derived.
    const Matrix<float> g = geometry->getGeometryToScopeTrafo();
    Vector3<float> v(0.f, 0.f, 0.f);
    for (int a = 0; a < 3; ++a)
        if (unset[a])
            v[a] = g(a, 3) * scopeSize[a];
    translateLocal(-v);
}
