/*
 * Lets the encoder drive the library elements of a COLLADA document step by step. Each class adds
 * no state or behaviour, only public access to inherited operations, so the order of calls is up
 * to the caller: open an element, fill it, close it, and close the library at the end.
 */
#pragma once

#include <COLLADASWLibraryEffects.h>
#include <COLLADASWLibraryGeometries.h>
#include <COLLADASWLibraryImages.h>
#include <COLLADASWLibraryMaterials.h>
#include <COLLADASWLibraryVisualScenes.h>

// The stream writer's library classes keep their element operations for subclasses; these open
// the ones the encoder uses.
namespace collada {

// openMesh starts the geometry as well as the mesh, so closeMesh has to be followed by
// closeGeometry.
class GeometryLibrary final : public COLLADASW::LibraryGeometries {
public:
    using LibraryGeometries::closeGeometry;
    using LibraryGeometries::closeMesh;
    using LibraryGeometries::LibraryGeometries;
    using LibraryGeometries::openMesh;
};

class VisualSceneLibrary final : public COLLADASW::LibraryVisualScenes {
public:
    using LibraryVisualScenes::closeVisualScene;
    using LibraryVisualScenes::LibraryVisualScenes;
    using LibraryVisualScenes::openVisualScene;
};

class EffectLibrary final : public COLLADASW::LibraryEffects {
public:
    using LibraryEffects::addEffectProfile;
    using LibraryEffects::closeEffect;
    using LibraryEffects::LibraryEffects;
    using LibraryEffects::openEffect;
};

class MaterialLibrary final : public COLLADASW::LibraryMaterials {
public:
    using LibraryMaterials::addInstanceEffect;
    using LibraryMaterials::closeMaterial;
    using LibraryMaterials::LibraryMaterials;
    using LibraryMaterials::openMaterial;
};

class ImageLibrary final : public COLLADASW::LibraryImages {
public:
    using LibraryImages::addImage;
    using LibraryImages::LibraryImages;
};

} // namespace collada
