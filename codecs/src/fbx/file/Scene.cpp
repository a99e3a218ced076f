#include "fbx/file/Scene.h"

namespace fbx {

Scene::Scene() = default;
Scene::~Scene() = default;

Matrix Node::globalTransform() const {
    return scene->conversion() * global;
}

void Scene::convertUnitsToMetres() {
    unitsConverted = true;
    updateConversion();
}

void Scene::convertAxesToOpenGL() {
    axesConverted = true;
    updateConversion();
}

void Scene::updateConversion() {
    Matrix axisMatrix;
    if (axesConverted) {
        // Rows: the file's coord, up and front axes become x, y and z.
        static constexpr int TARGET_ROW[3] = {1, 2, 0}; // up -> y, front -> z, coord -> x
        axisMatrix.m.fill(0.0);
        axisMatrix(3, 3) = 1.0;
        for (int i = 0; i < 3; ++i)
            axisMatrix(TARGET_ROW[i], axes[i][0]) = axes[i][1];
    }
    // Metre files stay untouched; everything else gets one uniform factor.
    const double factor = unitsConverted && unitScale != 100.0 ? unitScale / 100.0 : 1.0;
    front = axisMatrix * Matrix::scaling({factor, factor, factor});
}

const FileTexture* Scene::fileTexture(std::uint64_t id) const {
    const auto it = allFileTextures.find(id);
    return it == allFileTextures.end() ? nullptr : it->second.get();
}

const LayeredTexture* Scene::layeredTexture(std::uint64_t id) const {
    const auto it = allLayeredTextures.find(id);
    return it == allLayeredTextures.end() ? nullptr : it->second.get();
}

} // namespace fbx
