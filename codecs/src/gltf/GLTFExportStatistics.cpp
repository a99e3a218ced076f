/*
 * Gathers one row per mesh and one per material during an export and turns them into two attribute
 * maps on request. The rows live in parallel vectors, so the adders grow the vectors of a table
 * together and one index fits them all. addMeshRow hands out the index that addOccurrence takes
 * later, while setTextureColumn writes to the material added last and so has to follow its
 * addMaterial. The report methods read the rows without changing them.
 */
#include "gltf/GLTFExportStatistics.h"

#include "mox/AttributeMap.h"

#include <numeric>

namespace {

using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

// The array holds pointers into the strings of values, with no lengths, so text behind an embedded
// null character is not conveyed.
void setStrings(mox::AttributeMapBuilder& b, const wchar_t* key, const std::vector<std::wstring>& values) {
    std::vector<const wchar_t*> texts;
    texts.reserve(values.size());
    for (const std::wstring& value : values)
        texts.push_back(value.c_str());
    b.setStringArray(key, texts.data(), texts.size());
}

} // namespace

GLTFExportStatistics::GLTFExportStatistics(bool collect, bool materials, bool instanced)
    : collect(collect), materials(materials), instanced(instanced) {}

void GLTFExportStatistics::addMaterial(const std::wstring& name) {
    if (!collect || !materials)
        return;
    materialNames.push_back(name);
    // Keeps each column as long as materialNames; a material without this texture keeps the empty
    // cell.
    for (auto& [key, cells] : textureColumns)
        cells.emplace_back();
}

void GLTFExportStatistics::setTextureColumn(const std::wstring& key, const std::wstring& value) {
    if (!collect || !materials || materialNames.empty())
        return;
    auto [column, added] = textureColumns.try_emplace(key);
    // A column first seen at the third material gets three cells: two stay empty and the last
    // takes the value.
    if (added)
        column->second.resize(materialNames.size());
    column->second.back() = value;
}

std::size_t GLTFExportStatistics::addMeshRow(const std::wstring& meshName, std::int32_t faces,
                                             const std::wstring& materialName) {
    // The 0 is also the index of the first real row, but addOccurrence tests collect itself and
    // never uses it then.
    if (!collect)
        return 0;
    meshNames.push_back(meshName);
    polygons.push_back(faces);
    occurrences.push_back(1);
    // Added even without materials, so that rowMaterials keeps one entry per mesh.
    rowMaterials.emplace_back();
    if (materials)
        rowMaterials.back()[materialName] = 1;
    return meshNames.size() - 1;
}

void GLTFExportStatistics::addOccurrence(std::size_t row, const std::wstring& materialName) {
    if (!collect || row >= occurrences.size())
        return;
    occurrences[row] += 1;
    if (materials)
        rowMaterials[row][materialName] += 1;
}

GLTFExportStatistics::MapPtr GLTFExportStatistics::createGeometryReport() const {
    if (!collect)
        return MapPtr();
    BuilderPtr b(mox::AttributeMapBuilder::create());
    // A row counts once whatever its occurrences: a mesh of 100 faces used three times adds 100.
    b->setInt(L"Total Polygons", std::accumulate(polygons.begin(), polygons.end(), std::int32_t{0}));
    b->setInt(L"Total Meshes", static_cast<std::int32_t>(meshNames.size()));
    setStrings(*b, L"Name", meshNames);
    b->setIntArray(L"Polygons", polygons.data(), polygons.size());
    if (instanced)
        b->setIntArray(L"Instance Occurrences", occurrences.data(), occurrences.size());
    if (materials) {
        std::vector<std::wstring> cells;
        for (const auto& row : rowMaterials) {
            std::wstring cell;
            // Under instancing, two uses with Red and one with Blue give "Blue(1),Red(2),", in
            // name order and with the trailing comma; otherwise the cell is the bare name.
            if (instanced) {
                for (const auto& [name, count] : row)
                    cell += name + L"(" + std::to_wstring(count) + L"),";
            } else if (!row.empty()) {
                cell = row.begin()->first;
            }
            cells.push_back(cell);
        }
        setStrings(*b, L"Material", cells);
    }
    return MapPtr(b->createAttributeMap());
}

GLTFExportStatistics::MapPtr GLTFExportStatistics::createMaterialReport() const {
    if (!collect || !materials)
        return MapPtr();
    BuilderPtr b(mox::AttributeMapBuilder::create());
    b->setInt(L"Total Materials", static_cast<std::int32_t>(materialNames.size()));
    setStrings(*b, L"Name", materialNames);
    for (const auto& [key, cells] : textureColumns)
        setStrings(*b, key.c_str(), cells);
    return MapPtr(b->createAttributeMap());
}
