#pragma once

#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"

#include <memory>
#include <mutex>
#include <vector>

// What the face pieces of one component split make their trim planes from when these are first
// read, shared by the pieces: the split's component meshes, unchanged from here on, the plane
// size, and the meshes' connectivity, built for the first piece read.
struct FaceTrimPlaneInputs {
    FaceTrimPlaneInputs(std::vector<std::unique_ptr<util::Mesh>> meshes, double size)
        : meshes(std::move(meshes)), size(size) {}

    const std::vector<std::unique_ptr<util::Mesh>> meshes;
    const double size;
    // Pieces of one split may be read on several threads at once.
    std::mutex connectivityLock;
    util::MeshConnectivityCache connectivity;
    // The block the split's next pending pieces are placed in (ShapeTrimPlanes.cpp); touched only
    // by the thread making the pieces. Not owned: the block holds these inputs.
    std::weak_ptr<void> pendingBlock;
};
