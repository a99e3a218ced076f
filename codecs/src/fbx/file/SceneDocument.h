#pragma once

#include "fbx/file/PieceRunner.h"
#include "fbx/file/Records.h"
#include "fbx/file/WritableScene.h"

#include <string>

namespace fbx::out {

struct DocumentOptions {
    // Object names as binary files write them ("name\0\x01Class") or as ASCII ones ("Class::name").
    bool binary = true;
    bool materials = true;
    // Texture, LayeredTexture and Video objects.
    bool textures = true;
    // Each file texture's file (its full name) as Video content; files that cannot be read are
    // referenced only.
    bool embedMedia = false;
    // The header's time stamp, as year, month, day, hour, minute, second, millisecond.
    int timeStamp[7] = {1970, 1, 1, 0, 0, 0, 0};
};

// The record tree of a 7.4 file holding the scene: header extension, global settings, documents,
// references, definitions, objects, connections and takes.
Document buildDocument(const Scene& scene, const DocumentOptions& options);
// The same record tree, made by taking the meshes' arrays out of the scene (which keeps the meshes
// without them) instead of copying them; each mesh's geometry record is made as a piece on runner.
Document buildDocumentTaking(Scene& scene, const DocumentOptions& options, const PieceRunner& runner);

} // namespace fbx::out
