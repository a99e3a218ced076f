#include "util/meshops/envelope/Envelope.h"

#include "util/meshops/envelope/EnvelopeSteps.h"

#include <cmath>
#include <iostream>

namespace util {

namespace {

// A rule can ask for a maximum height that would take millions of 20-unit stages.
constexpr std::size_t MAX_SWEEP_ROWS = 10000;

bool tablesCover(const std::vector<EnvelopeLevel>& levels, const std::vector<double>& heights,
                 const std::vector<double>& angles, const std::vector<std::uint32_t>& edgeEntries,
                 std::size_t cornerCount) {
    if (levels.empty() || edgeEntries.size() != cornerCount)
        return false;
    for (std::uint32_t e : edgeEntries) {
        if (e >= heights.size() || e >= angles.size())
            return false;
        for (const EnvelopeLevel& level : levels)
            if (e >= level.angles.size())
                return false;
    }
    return true;
}

void sweep(EnvelopeRows& rows, float maxHeight, const std::vector<EnvelopeLevel>& levels,
           const std::vector<std::uint32_t>& edgeEntries, const Vector3<float>& direction, std::wstring* errorText,
           bool& rowZeroFailed) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row == MAX_SWEEP_ROWS) {
            for (std::size_t r = row; r < rows.size(); ++r)
                for (EnvelopeStage& stage : rows[r])
                    stage.isTop = true;
            if (errorText)
                *errorText += L"Envelope: stopped after 10000 sweep stages.";
            return;
        }
        for (std::size_t index = 0; index < rows[row].size(); ++index) {
            if (rows[row][index].isTop)
                continue;
            const std::vector<float>& levelAngles = levels[rows[row][index].levelIndex].angles;
            std::vector<float> perEdgeAngles(edgeEntries.size());
            for (std::size_t m = 0; m < edgeEntries.size(); ++m)
                perEdgeAngles[m] = levelAngles[edgeEntries[m]];
            const int result =
                processEnvelopeStage(rows, row, index, maxHeight, perEdgeAngles, levels, direction, errorText);
            if (result == 1 && row == 0) {
                rowZeroFailed = true;
                return;
            }
        }
    }
}

std::unique_ptr<Mesh> assembleVolume(const EnvelopeRows& rows, const std::vector<double>& heights,
                                     const std::vector<double>& angles, const std::vector<std::uint32_t>& edgeEntries) {
    auto result = std::make_unique<Mesh>(*rows[0][0].baseMesh);
    result->invertFaces();
    for (std::size_t m = 0; m < edgeEntries.size(); ++m) {
        const std::uint32_t e = edgeEntries[m];
        const float slopeStart = std::fabs(angles[e] - 90.0) > 1e-8 ? static_cast<float>(heights[e]) : 0.f;
        if (std::unique_ptr<Mesh> side = combineSideFaces(rows, static_cast<std::uint32_t>(m), slopeStart))
            result->append(*side, false);
    }
    for (const std::vector<EnvelopeStage>& row : rows)
        for (const EnvelopeStage& stage : row)
            if (stage.isTop && stage.baseMesh)
                result->append(*stage.baseMesh, false);
    return result;
}

bool isBlank(const Mesh& mesh) {
    return mesh.faces.empty() && mesh.edges.empty() && mesh.points.empty();
}

} // namespace

void writeEnvelopeDiagnostic(const std::string& line) {
    std::cerr << line << std::endl;
}

void computeEnvelope(const Mesh& mesh, std::uint64_t faceIndex, const Mesh::HoleMap& holes, float maxHeight,
                     const std::vector<EnvelopeLevel>& levels, const std::vector<double>& heights,
                     const std::vector<double>& angles, const std::vector<std::uint32_t>& edgeEntries,
                     const Vector3<float>& direction, std::unique_ptr<Mesh>& out, std::wstring* errorText) {
    out.reset();
    if (faceIndex >= mesh.faces.size() ||
        !tablesCover(levels, heights, angles, edgeEntries, mesh.faces[faceIndex].vertexIndices.size()))
        return;

    Matrix<float> frame;
    std::vector<float> offsets;
    std::unique_ptr<Mesh> flat = flattenFace(mesh, faceIndex, frame, offsets);
    const Vector3<float> localDirection = frame.transformDirection(direction);

    EnvelopeRows rows(1);
    EnvelopeStage seed;
    seed.baseMesh = std::make_unique<Mesh>(*flat);
    for (std::uint32_t k = 0; k < edgeEntries.size(); ++k)
        seed.edgeIds.push_back(k);
    rows[0].push_back(std::move(seed));

    bool rowZeroFailed = false;
    sweep(rows, maxHeight, levels, edgeEntries, localDirection, errorText, rowZeroFailed);
    if (rowZeroFailed)
        return;

    std::unique_ptr<Mesh> result = assembleVolume(rows, heights, angles, edgeEntries);
    rows.clear();
    if (isBlank(*result))
        return;
    closeEnvelopeMesh(*result);
    if (isBlank(*result))
        return;

    float largestOffset = 0.f;
    for (float o : offsets)
        largestOffset = std::max(largestOffset, o);
    if (largestOffset > 8e-4f) {
        auto fitted = std::make_unique<Mesh>();
        nonplanarizeEnvelope(*fitted, *flat, offsets, localDirection, *result);
        result = std::move(fitted);
    }

    Matrix<float> inverse;
    frame.invert(inverse);
    out = std::make_unique<Mesh>(*result, inverse);

    if (const Mesh::IndexList* holeFaces = holes.find(static_cast<std::uint32_t>(faceIndex)))
        if (!holeFaces->empty())
            punchEnvelopeHoles(out, mesh, *holeFaces, frame, offsets, maxHeight, direction, errorText);
}

} // namespace util
