// The per-file statistics of "writeLog": counted while the scene is built, handed over as two
// attribute maps (meshes, then materials) when the file's output closes.
#include "fbx/FBXEncodeState.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"

void FBXWriteLog::clear() {
    meshNames.clear();
    meshPolygonCounts.clear();
    meshOccurrences.clear();
    meshMaterials.clear();
    materialNames.clear();
    textureColumns.clear();
}

// Counts one mesh node. With instancing on and an entry at p, the node adds to that entry;
// otherwise a new one is appended at the end, not at p, so meshes must first appear in the order
// of their indices. Calls with p = 0, 1, 0 leave the occurrences {2, 1}.
void FBXWriteLog::countMeshNode(std::size_t p, const std::wstring& materialKey, bool instanced) {
    if (instanced && meshOccurrences.size() > p) {
        ++meshOccurrences[p];
        ++meshMaterials[p][materialKey];
        return;
    }
    meshOccurrences.push_back(1);
    meshMaterials.push_back({{materialKey, 1}});
}

// Columns and rows grow on demand, and slots that were skipped hold empty names. A first call with
// t = 2 and m = 1 makes three columns, the third with two rows; a repeated call for one slot
// overwrites its name.
void FBXWriteLog::setTexture(std::size_t t, std::size_t m, const std::wstring& name) {
    if (textureColumns.size() <= t)
        textureColumns.resize(t + 1);
    std::vector<std::wstring>& column = textureColumns[t];
    if (column.size() <= m)
        column.resize(m + 1);
    column[m] = name;
}

namespace {

// The pointers borrow the strings' buffers, so texts must stay alive and unchanged while out is in
// use.
void toCStringArray(const std::vector<std::wstring>& texts, std::vector<const wchar_t*>& out) {
    out.clear();
    out.reserve(texts.size());
    for (const std::wstring& text : texts)
        out.push_back(text.c_str());
}

} // namespace

namespace fbxencode {

// Appends the mesh entry, then the material entry, and empties each half of the log once its entry
// is made, so a second call would report zero totals.
void writeLogStatistics(FBXEncodeState& state, std::vector<StatsEntry>& entries) {
    FBXWriteLog& log = state.log;
    std::vector<const wchar_t*> pointers;
    {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        std::int32_t total = 0;
        for (const std::int32_t n : log.meshPolygonCounts)
            total += n;
        b->setInt(L"Total Polygons", total);
        b->setInt(L"Total Meshes", static_cast<std::int32_t>(log.meshNames.size()));
        toCStringArray(log.meshNames, pointers);
        b->setStringArray(L"Name", pointers.data(), pointers.size());
        b->setIntArray(L"Polygons", log.meshPolygonCounts.data(), log.meshPolygonCounts.size());
        std::vector<std::wstring> materials;
        const bool instanced = state.options.meshGranularity == common::options::INSTANCED;
        if (instanced)
            b->setIntArray(L"Instance Occurrences", log.meshOccurrences.data(), log.meshOccurrences.size());
        // With instancing each key is written with its count and a closing comma: key A used twice
        // gives "A(2),". Otherwise the first key stands alone. A mesh with no uses still gets an
        // empty text, which keeps the rows in step.
        for (const auto& uses : log.meshMaterials) {
            std::wstring text;
            if (instanced) {
                for (const auto& [key, count] : uses)
                    text += key + L"(" + std::to_wstring(count) + L"),";
            } else if (!uses.empty()) {
                text = uses.begin()->first;
            }
            materials.push_back(std::move(text));
        }
        toCStringArray(materials, pointers);
        b->setStringArray(L"Material", pointers.data(), pointers.size());
        // The entry points into the state's index vector, which must stay unchanged as long as the
        // entry is read; no indices gives a null pointer with size 0.
        entries.push_back({state.encodedShapeIndices.empty() ? nullptr : state.encodedShapeIndices.data(),
                           state.encodedShapeIndices.size(), mox::CT_GEOMETRY,
                           moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(b->createAttributeMap())});
    }
    log.meshNames.clear();
    log.meshPolygonCounts.clear();
    log.meshOccurrences.clear();
    log.meshMaterials.clear();
    {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        b->setInt(L"Total Materials", static_cast<std::int32_t>(log.materialNames.size()));
        toCStringArray(log.materialNames, pointers);
        b->setStringArray(L"Name", pointers.data(), pointers.size());
        for (std::size_t t = 0; t < log.textureColumns.size(); ++t) {
            std::vector<std::wstring>& column = log.textureColumns[t];
            // setTexture grows a column only up to the last material that used it. Padding with
            // empty names keeps row m of a column on material m: with 5 materials, a column of 2
            // rows gets 3 more.
            if (column.size() < log.materialNames.size())
                column.resize(log.materialNames.size());
            toCStringArray(column, pointers);
            b->setStringArray((L"Texture_" + std::to_wstring(t)).c_str(), pointers.data(), pointers.size());
        }
        entries.push_back({nullptr, 0, mox::CT_MATERIAL,
                           moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(b->createAttributeMap())});
    }
    log.materialNames.clear();
    log.textureColumns.clear();
}

} // namespace fbxencode
