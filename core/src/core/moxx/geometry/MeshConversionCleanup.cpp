// The repair sequence of a mesh converted from an extension mesh, and its reports.
#include "core/moxx/geometry/MeshConversion.h"
#include "moxx/LogFormatter.h"
#include "util/mesh/Mesh.h"
#include "util/common/StringUtils.h"

namespace {

// A zero count adds nothing, so the finished report names only the repairs that took place.
void appendCount(std::wstring& text, std::uint64_t count, const wchar_t* what) {
    if (count != 0)
        text += std::to_wstring(count) + what;
}

} // namespace

CleanupReports makeCleanupReports(const std::wstring& geometryName, const std::string& meshName,
                                  const CleanupCounts& c) {
    CleanupReports reports;
    // This test must cover every count written below it. A count left out here would go unreported
    // whenever it is the only one set.
    if (c.facesRepaired || c.illegalHoleEntries != 0 || c.holesOutside != 0 || c.holesInverted != 0 ||
        c.zeroLengthEdges != 0 || c.zeroAngles != 0 || c.shortNormals != 0) {
        std::wstring& text = reports.repairs;
        text = L"Geometry '" + geometryName;
        if (!meshName.empty())
            text += L" (mesh: " + util::StringUtils::fromUTF8(meshName) + L")";
        text += L"' contained: ";
        if (c.facesRepaired)
            text += L" some inconsistent faces (split, removed or cleaned); ";
        // With 2 illegal entries and 1 inverted hole the text runs "contained: 2 illegal hole
        // structure entries (removed); 1 hole(s) with wrong vertex order (inverted); ".
        appendCount(text, c.illegalHoleEntries, L" illegal hole structure entries (removed); ");
        appendCount(text, c.holesOutside, L" hole(s) outside its boundary (removed); ");
        appendCount(text, c.holesInverted, L" hole(s) with wrong vertex order (inverted); ");
        appendCount(text, c.zeroLengthEdges, L" 0-length edges (removed); ");
        appendCount(text, c.zeroAngles, L" 0-angles (removed); ");
        appendCount(text, c.shortNormals, L" 0-length vertex normals (all vertex normals removed).");
    }
    // All three counts are printed as soon as one is set, for example "(3/0/12)" for 3 vertices,
    // no normals and 12 texture coordinates.
    if (c.unusedVertices != 0 || c.unusedNormals != 0 || c.unusedUVs != 0)
        reports.unreferenced = L"Geometry '" + geometryName + L"' contained (" + std::to_wstring(c.unusedVertices) +
                               L"/" + std::to_wstring(c.unusedNormals) + L"/" + std::to_wstring(c.unusedUVs) +
                               L") unreferenced vertices/vertex normals/texture coordinates, they were removed.";
    return reports;
}

// The order matters: geometry is repaired first, then holes, then normals, and unreferenced
// entries go last because the earlier steps can drop references to them.
void cleanupConvertedMesh(const std::wstring& geometryName, util::Mesh& mesh, std::wstring* report) {
    CleanupCounts counts;
    counts.facesRepaired = mesh.repairFaces({.keepSmall = true, .skipHoleCheck = true});
    // Collapsing short edges can leave spikes and removing spikes can leave short edges: the two
    // alternate until a pass of either removes nothing.
    counts.zeroLengthEdges = mesh.collapseShortEdges(8e-4f);
    std::uint64_t spikes = mesh.removeSpikes(0.002f);
    counts.zeroAngles = spikes;
    // Passes add up: 5 edges collapsed, 2 spikes removed, 1 edge collapsed and 0 spikes removed
    // end the loop with zeroLengthEdges 6 and zeroAngles 2.
    while (spikes > 0) {
        const std::uint64_t collapsed = mesh.collapseShortEdges(8e-4f);
        counts.zeroLengthEdges += collapsed;
        if (collapsed == 0)
            break;
        spikes = mesh.removeSpikes(0.002f);
        counts.zeroAngles += spikes;
    }
    // Holes wait until the edges and spikes have settled, so they are judged against the final
    // boundaries. The three counts are filled in by reference.
    mesh.repairHoles(counts.illegalHoleEntries, counts.holesOutside, counts.holesInverted, true);
    // A single short normal costs the mesh all its vertex normals; the count holds just the short
    // ones.
    counts.shortNormals = mesh.countShortNormals(1e-25f);
    if (counts.shortNormals > 0)
        mesh.removeAllVertexNormals();
    counts.unusedVertices = mesh.removeUnusedVertices();
    counts.unusedNormals = mesh.removeUnusedNormals();
    for (std::size_t s = 0; s < util::Mesh::UV_SET_COUNT; ++s)
        counts.unusedUVs += mesh.removeUnusedUVs(s);
    // The face normals were computed from the corners before the clean-up, so they are renewed
    // once corners have been removed.
    if (counts.zeroLengthEdges > 0 || counts.zeroAngles > 0)
        mesh.updateFaceNormals();

    const CleanupReports reports = makeCleanupReports(geometryName, mesh.name, counts);
    if (!reports.repairs.empty()) {
        moxx::LogInfo("mesh cleanup: %s") % reports.repairs;
        if (report != nullptr)
            *report += reports.repairs + L"\n";
    }
    if (!reports.unreferenced.empty()) {
        moxx::LogInfo("%s") % reports.unreferenced;
        if (report != nullptr)
            *report += reports.unreferenced + L"\n";
    }
}
