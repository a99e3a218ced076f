#pragma once

#include "moxx/MOXUtils.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
}

// What one glTF document holds, for the two "writeLog" reports: one row per mesh written with
// vertex data (with its uses under instancing), and per distinct material the image behind each
// of its textures. Records nothing unless collecting; the material parts only with materials.
class GLTFExportStatistics {
public:
    using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;

    GLTFExportStatistics(bool collect, bool materials, bool instanced);

    // A new distinct material: its name, and an empty cell in every existing texture column.
    void addMaterial(const std::wstring& name);
    // The last material's cell of the column, which starts with one empty cell per material.
    void setTextureColumn(const std::wstring& key, const std::wstring& value);
    // A mesh written with vertex data, used once with the material; answers its row.
    std::size_t addMeshRow(const std::wstring& meshName, std::int32_t faces, const std::wstring& materialName);
    // One more use of a row's mesh, by an instance with the material.
    void addOccurrence(std::size_t row, const std::wstring& materialName);

    // Null unless collecting.
    MapPtr createGeometryReport() const;
    // Null unless collecting with materials.
    MapPtr createMaterialReport() const;

private:
    bool collect;
    bool materials;
    bool instanced;
    std::vector<std::wstring> meshNames;
    std::vector<std::int32_t> polygons;
    std::vector<std::int32_t> occurrences;
    std::vector<std::map<std::wstring, std::int32_t>> rowMaterials;
    std::vector<std::wstring> materialNames;
    std::map<std::wstring, std::vector<std::wstring>> textureColumns;
};
