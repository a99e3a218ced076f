/*
 * Writes the geometry library of one COLLADA document. writeGeometries walks the instances, takes
 * each geometry once and hands its meshes one by one to a fresh MeshWriter, which streams the
 * sources for positions, normals and texture coordinates, then the vertices element, then one
 * primitive element. Writing the sources fills hasNormals, fallbackNormal and uvSets, and writing
 * the primitive reads them to lay out its inputs and index tuples, so the order of the steps in
 * write is fixed. Everything goes straight to the stream writer of the encode state, so an element
 * has to be finished before its next sibling is begun.
 */
#include "collada/encoder/ColladaGeometryWriter.h"

#include "collada/encoder/ColladaValueText.h"
#include "collada/encoder/ColladaXmlText.h"
#include "common/EncoderOptions.h"
#include "moxx/EncodeTasks.h"
#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "util/common/StringUtils.h"

#include "collada/encoder/ColladaLibraries.h"
#include <COLLADABUURI.h>
#include <COLLADABUUtils.h>
#include <COLLADASWInputList.h>
#include <COLLADASWPrimitves.h>
#include <COLLADASWSource.h>
#include <COLLADASWStreamWriter.h>
#include <COLLADASWVertices.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <span>
#include <unordered_set>

namespace collada {

namespace {

using util::StringUtils::toUTF8;
namespace o = common::options;

// The same symbol goes on every primitive. In COLLADA this attribute is a name that an instance
// binds to a material, not the id of a material element.
const std::string PRIMITIVE_MATERIAL = "Material";

// Turns an id into a reference within the same document, so GeometrySource0 is written as
// #GeometrySource0.
COLLADABU::URI fragmentURI(const std::string& id) {
    return COLLADABU::URI(COLLADABU::Utils::EMPTY_STRING, id);
}

// Numbered ids: prefix + counter from 0.
class IDSource {
public:
    explicit IDSource(std::string prefix) : prefix(std::move(prefix)) {}
    std::string next() { return prefix + std::to_string(counter++); }

private:
    std::string prefix;
    std::uint64_t counter = 0;
};

// One texture-coordinate set that got a source. writtenSet counts the written sets only, while
// meshSet is the index in the mesh: with sets 0 and 2 filled and set 1 empty, the records are (0,
// 0) and (1, 2). Mesh indices are read with meshSet, the TEXCOORD input is numbered with
// writtenSet.
struct UVSetRecord {
    std::size_t writtenSet;
    std::size_t meshSet;
    std::string sourceId;
    // The index of the (0, 0) entry appended for corners without coordinates of this set.
    std::uint32_t fallbackIndex;
};

// Corners of a face that has fewer indices of a kind than vertices take a fallback entry: a
// mesh may mix faces with and without normals or coordinates of a set.
bool lacks(std::uint32_t count, std::uint32_t vertices) {
    // A partial list counts as lacking too: a quad with three normal indices takes the fallback on
    // all four corners, so writeFace does not read past the indices a face has.
    return count < vertices;
}

// Newell's method: sums a term for every edge, the modulo adding the closing edge from the last
// corner to the first, so no single corner has to be a good one and slightly bent or concave
// polygons work. The winding sets the direction: (0,0,0), (1,0,0), (0,1,0) sums to (0, 0, 1), and
// the reverse order gives (0, 0, -1).
std::array<double, 3> newellNormal(const moxx::Mesh& mesh, std::size_t face) {
    const std::vector<double>& p = mesh.getVertexCoords();
    const std::uint32_t n = mesh.getFaceVertexCount(face);
    const std::uint32_t* idx = mesh.getFaceVertexIndices(face);
    double x = 0, y = 0, z = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const double* a = &p[3 * std::size_t(idx[k])];
        const double* b = &p[3 * std::size_t(idx[(k + 1) % n])];
        x += (a[1] - b[1]) * (a[2] + b[2]);
        y += (a[2] - b[2]) * (a[0] + b[0]);
        z += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated comparison also catches NaN. Collapsed faces, faces without corners and
    // overflowing sums get the Y axis, so a fallback normal is a finite unit vector in every case.
    if (!(length > 0.0) || !std::isfinite(length))
        return {0.0, 1.0, 0.0};
    return {x / length, y / length, z / length};
}

// Streams one float source. Ids, stride, parameter names and count have to be set before
// prepareToAppendValues, which writes the opening elements; the values then follow directly on the
// stream and finish adds the rest. The parameters must not be empty, as the count is divided by
// their number: 12 values with X, Y, Z give a count of 4.
void writeSource(const ColladaEncodeState& s, const std::string& id, const std::string& name,
                 const std::vector<std::string>& parameters, std::span<const double> values) {
    COLLADASW::StreamWriter* sw = s.streamWriter;
    COLLADASW::FloatSource source(sw);
    source.setId(id);
    source.setNodeName(nameAttribute(name));
    source.setArrayId(id + "-array");
    source.setAccessorStride(static_cast<unsigned long>(parameters.size()));
    for (const std::string& parameter : parameters)
        source.getParameterNameList().push_back(parameter);
    source.setAccessorCount(static_cast<unsigned long>(values.size() / parameters.size()));
    source.prepareToAppendValues();
    appendValueList(*sw, s.tasks, values, s.setAside);
    source.finish();
}

// A polylist whose vertex counts are a value list of ours, written in runs on the request's
// threads like the index list that follows, where the packaged polylist writes them one by one.
class CountedPolylist : public COLLADASW::PrimitivesBase {
public:
    explicit CountedPolylist(COLLADASW::StreamWriter* sw) : PrimitivesBase(sw, COLLADASW::CSWC::CSW_ELEMENT_POLYLIST) {}

    // Takes the place of the base's own prepare step. The vertex counts have to stand after the
    // inputs and before the index list, so the base is told not to open the index list yet and it
    // is opened here once the counts are closed.
    void prepareToAppendValues(const ColladaEncodeState& s, std::span<const std::uint32_t> counts) {
        prepareBaseToAppendValues(false);
        mSW->openElement(COLLADASW::CSWC::CSW_ELEMENT_VCOUNT);
        appendValueList(*mSW, s.tasks, counts, s.setAside);
        mSW->closeElement();
        openPolylistElement();
    }
};

// Writes one mesh as a geometry with its sources, vertices and one primitive element.
class MeshWriter {
public:
    MeshWriter(const ColladaEncodeState& s, const moxx::Mesh& mesh, IDSource& sourceIds)
        : s(s), mesh(mesh), sourceIds(sourceIds), separated(s.vertexIndexing == ColladaEncodeState::SEPARATED) {}

    // Good for one call per object: uvSets only grows and the other fields describe this mesh, so
    // a second call would mix the sets of two meshes.
    void write(GeometryLibrary& library, const std::string& geometryId) {
        COLLADASW::StreamWriter* sw = s.streamWriter;
        const std::string name = toUTF8(mesh.getName());
        library.openMesh(geometryId, nameAttribute(name));
        const std::size_t faces = mesh.getFaceCount();
        const std::vector<std::uint32_t>& counts = mesh.getFaceVertexCounts();
        const std::uint64_t corners = std::accumulate(counts.begin(), counts.end(), std::uint64_t(0));
        const bool holes = mesh.getHolesCount() > 0;
        // Faces with holes are written one by one, in their encircling order.
        if (holes && separated) {
            // Running sum of the corner counts: faces with 4, 3 and 5 corners start at 0, 4 and 7.
            // Without holes appendAllFaces works the starts out itself, so the list stays empty.
            faceStart.resize(faces);
            std::uint64_t start = 0;
            for (std::size_t f = 0; f < faces; ++f) {
                faceStart[f] = start;
                start += counts[f];
            }
        }

        const std::string positionsId = sourceIds.next();
        if (separated) {
            const std::vector<double>& p = mesh.getVertexCoords();
            std::vector<double> values;
            values.reserve(3 * corners);
            // One position per face corner, in face order, so two triangles sharing an edge write
            // six positions instead of four. writeFace numbers the corners by the same order, so
            // the two have to change together.
            for (std::size_t f = 0; f < faces; ++f) {
                const std::uint32_t* idx = mesh.getFaceVertexIndices(f);
                for (std::uint32_t k = 0; k < mesh.getFaceVertexCount(f); ++k)
                    values.insert(values.end(), &p[3 * std::size_t(idx[k])], &p[3 * std::size_t(idx[k])] + 3);
            }
            writeSource(s, positionsId, name + "_positions", {"X", "Y", "Z"}, values);
        } else {
            writeSource(s, positionsId, name + "_positions", {"X", "Y", "Z"}, mesh.getVertexCoords());
        }

        std::string normalsId;
        hasNormals = !mesh.getVertexNormalsCoords().empty();
        if (hasNormals) {
            normalsId = sourceIds.next();
            const std::vector<double>& given = mesh.getVertexNormalsCoords();
            // The face normals of faces without normals of their own follow the given ones.
            std::vector<double> appended;
            // Faces with normals of their own keep the 0 here, which writeFace does not read. For
            // the others the index counts the given normals and those appended so far: with 12
            // given values the first such face gets 4, the next one 5. It has to be taken before
            // the new normal is inserted.
            fallbackNormal.assign(faces, 0);
            for (std::size_t f = 0; f < faces; ++f)
                if (lacks(mesh.getFaceVertexNormalCount(f), mesh.getFaceVertexCount(f))) {
                    fallbackNormal[f] = static_cast<std::uint32_t>((given.size() + appended.size()) / 3);
                    const auto n = newellNormal(mesh, f);
                    appended.insert(appended.end(), n.begin(), n.end());
                }
            // With nothing to append the mesh's own list is written without a copy.
            if (appended.empty()) {
                writeSource(s, normalsId, name + "_normals", {"X", "Y", "Z"}, given);
            } else {
                std::vector<double> normals;
                normals.reserve(given.size() + appended.size());
                normals.insert(normals.end(), given.begin(), given.end());
                normals.insert(normals.end(), appended.begin(), appended.end());
                writeSource(s, normalsId, name + "_normals", {"X", "Y", "Z"}, normals);
            }
        }

        const std::size_t boundSets = boundUVSetCount(s, mesh);
        for (std::size_t i = 0; i < boundSets; ++i) {
            const std::vector<double>& given = mesh.getUVCoords(i);
            // An empty set gets neither a source nor an input, and the sets after it move up in
            // the written numbering.
            if (given.empty())
                continue;
            // The index right behind the given pairs: 8 values are 4 pairs, so the appended (0, 0)
            // becomes entry 4. One such entry serves all faces that need it. If no face does,
            // nothing is appended and the index is not used.
            const std::uint32_t fallback = static_cast<std::uint32_t>(given.size() / 2);
            bool mixed = false;
            for (std::size_t f = 0; f < faces && !mixed; ++f)
                mixed = lacks(mesh.getFaceUVCount(f, i), mesh.getFaceVertexCount(f));
            std::vector<double> withFallback;
            if (mixed) {
                withFallback.reserve(given.size() + 2);
                withFallback.insert(withFallback.end(), given.begin(), given.end());
                withFallback.insert(withFallback.end(), {0.0, 0.0});
            }
            const std::string id = sourceIds.next();
            writeSource(s, id, toUTF8(o::uvSetName(static_cast<unsigned int>(i))) + "_uv", {"S", "T"},
                        mixed ? std::span<const double>(withFallback) : std::span<const double>(given));
            uvSets.push_back(UVSetRecord{uvSets.size(), i, id, fallback});
        }

        // The primitive's VERTEX input refers to this element, which in turn refers to the
        // positions, so its id is derived from the geometry id and handed to prepare.
        const std::string verticesId = geometryId + "-vertices";
        COLLADASW::Vertices vertices(sw);
        vertices.setId(verticesId);
        vertices.getInputList().push_back(
            COLLADASW::Input(COLLADASW::InputSemantic::POSITION, fragmentURI(positionsId)));
        vertices.add();

        // Holes decide first, since only the polygons element can carry them. Otherwise
        // triangulateMeshes picks triangles without a look at the counts and so relies on a mesh
        // that is already triangulated. Without that option a mesh of triangles only, or one
        // without faces, takes the same branch, and anything else becomes a polylist with its
        // vertex counts.
        const bool anyNonTriangle =
            std::any_of(counts.begin(), counts.end(), [](std::uint32_t n) { return n != 3; });
        if (holes) {
            COLLADASW::Polygons primitive(sw);
            prepare(primitive, verticesId, normalsId);
            primitive.prepareToAppendValues();
            writePolygons(primitive);
            primitive.finish();
        } else if (s.triangulateMeshes || !anyNonTriangle) {
            COLLADASW::Triangles primitive(sw);
            prepare(primitive, verticesId, normalsId);
            primitive.prepareToAppendValues();
            appendAllFaces();
            primitive.finish();
        } else {
            CountedPolylist primitive(sw);
            prepare(primitive, verticesId, normalsId);
            primitive.prepareToAppendValues(s, mesh.getFaceVertexCounts());
            appendAllFaces();
            primitive.finish();
        }
        library.closeMesh();
        library.closeGeometry();
    }

private:
    void prepare(COLLADASW::PrimitivesBase& primitive, const std::string& verticesId, const std::string& normalsId) {
        primitive.setMaterial(PRIMITIVE_MATERIAL);
        // Hole faces are written inside their encircling polygon and are not primitives of their
        // own: 5 faces, 2 of them holes, announce 3.
        primitive.setCount(static_cast<unsigned long>(mesh.getFaceCount() - mesh.getHolesCount()));
        COLLADASW::InputList& inputs = primitive.getInputList();
        // The offsets say where in each index tuple an input finds its index: position 0, then the
        // normal if there is one, then the sets in uvSets order. writeFace emits the indices in
        // this order, so an input added here needs its index there and a place in tupleSize.
        int offset = 0;
        inputs.push_back(COLLADASW::Input(COLLADASW::InputSemantic::VERTEX, fragmentURI(verticesId), offset++));
        if (hasNormals)
            inputs.push_back(COLLADASW::Input(COLLADASW::InputSemantic::NORMAL, fragmentURI(normalsId), offset++));
        for (const UVSetRecord& set : uvSets)
            inputs.push_back(COLLADASW::Input(COLLADASW::InputSemantic::TEXCOORD, fragmentURI(set.sourceId), offset++,
                                              static_cast<int>(set.writtenSet)));
    }

    // The index tuples of every corner of the face, from out on; answers the end. SEPARATED numbers
    // the face's corners from firstCorner on.
    unsigned long* writeFace(std::size_t face, std::uint64_t firstCorner, unsigned long* out) const {
        const std::uint32_t n = mesh.getFaceVertexCount(face);
        const std::uint32_t* positions = mesh.getFaceVertexIndices(face);
        // Decided per face, not per corner. Every corner of a face without enough normals of its
        // own points to the one computed for that face.
        const bool ownNormals = hasNormals && !lacks(mesh.getFaceVertexNormalCount(face), n);
        const std::uint32_t* normals = ownNormals ? mesh.getFaceVertexNormalIndices(face) : nullptr;
        for (std::uint32_t k = 0; k < n; ++k) {
            *out++ = separated ? static_cast<unsigned long>(firstCorner + k) : positions[k];
            if (hasNormals)
                *out++ = ownNormals ? normals[k] : fallbackNormal[face];
            for (const UVSetRecord& set : uvSets) {
                // Checked for each set separately, as a face can have coordinates in one set and
                // lack them in another.
                const bool own = !lacks(mesh.getFaceUVCount(face, set.meshSet), n);
                *out++ = own ? mesh.getFaceUVIndices(face, set.meshSet)[k] : set.fallbackIndex;
            }
        }
        return out;
    }

    // Indices per corner, equal to the number of inputs prepare adds: with normals and two sets it
    // is 4.
    std::size_t tupleSize() const { return 1 + (hasNormals ? 1 : 0) + uvSets.size(); }

    void appendFace(std::size_t face, std::vector<unsigned long>& out) const {
        const std::size_t at = out.size();
        // Grown to the final size first, because writeFace stores through a plain pointer and does
        // not check for room.
        out.resize(at + tupleSize() * mesh.getFaceVertexCount(face));
        writeFace(face, separated ? faceStart[face] : 0, out.data() + at);
    }

    // Every face's tuples at their place in one list, runs of faces on the request's threads.
    void appendAllFaces() const {
        constexpr std::size_t RUN_FACES = 16384;
        const std::size_t faces = mesh.getFaceCount();
        const std::vector<std::uint32_t>& counts = mesh.getFaceVertexCounts();
        const std::size_t runs = (faces + RUN_FACES - 1) / RUN_FACES;
        // The first corner of each run, and all corners at the end.
        std::vector<std::uint64_t> runStart(runs + 1, 0);
        // A first pass sums the corners so that each run knows its place before any of them
        // starts. 40000 faces make 3 runs, the last with 7232 faces, and the start of each is the
        // sum of all corners before it. No faces make no runs and an empty list.
        for (std::size_t run = 0; run < runs; ++run) {
            const auto begin = counts.begin() + static_cast<std::ptrdiff_t>(run * RUN_FACES);
            const auto end = counts.begin() + static_cast<std::ptrdiff_t>(std::min(faces, (run + 1) * RUN_FACES));
            runStart[run + 1] = std::accumulate(begin, end, runStart[run]);
        }
        // Left unfilled until the runs write every value.
        const std::size_t count = tupleSize() * runStart[runs];
        const std::unique_ptr<unsigned long[]> values(new unsigned long[count]);
        moxx::EncodeTasks& tasks = s.tasks != nullptr ? *s.tasks : moxx::EncodeTasks::onCallingThread();
        // The runs need no locking: they read the mesh and write to separate stretches of values,
        // each beginning at the tuple size times its first corner. The list is streamed afterwards
        // in one go, so run has to return only when all of them are done.
        tasks.run(runs, [&](std::size_t run) {
            const std::size_t end = std::min(faces, (run + 1) * RUN_FACES);
            std::uint64_t corner = runStart[run];
            for (std::size_t f = run * RUN_FACES; f < end; ++f) {
                writeFace(f, corner, values.get() + tupleSize() * corner);
                corner += counts[f];
            }
        });
        appendValueList(*s.streamWriter, s.tasks, std::span<const unsigned long>(values.get(), count), s.setAside);
    }

    void writePolygons(COLLADASW::Polygons& primitive) const {
        std::vector<unsigned long> values;
        for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
            // A hole comes up again as a face of the mesh. It is passed over here because it is
            // written along with the face around it.
            if (mesh.getFaceEncirclingFace(f) >= 0)
                continue;
            // A face with holes is wrapped in an outer element that holds its outline first and
            // then one element per hole; a face without holes is the outline alone. The last
            // closeElement of the loop belongs to that wrapper and has to keep the same condition
            // as its opening.
            const std::uint32_t holeCount = mesh.getFaceHolesCount(f);
            if (holeCount > 0)
                primitive.openPolylistHoleElement();
            primitive.openPolylistElement();
            values.clear();
            appendFace(f, values);
            primitive.appendValues(values);
            primitive.closeElement();
            const std::uint32_t* holes = mesh.getFaceHolesIndices(f);
            for (std::uint32_t h = 0; h < holeCount; ++h) {
                primitive.openHoleElement();
                values.clear();
                appendFace(holes[h], values);
                primitive.appendValues(values);
                primitive.closeElement();
            }
            if (holeCount > 0)
                primitive.closeElement();
        }
    }

    const ColladaEncodeState& s;
    const moxx::Mesh& mesh;
    IDSource& sourceIds;
    const bool separated;
    bool hasNormals = false;
    // SEPARATED with holes: the first position of each face; every face's corners are numbered on.
    std::vector<std::uint64_t> faceStart;
    std::vector<std::uint32_t> fallbackNormal;
    std::vector<UVSetRecord> uvSets;
};

} // namespace

// Counts sets that are bound, even if they are empty for this mesh; MeshWriter::write leaves the
// empty ones out.
std::size_t boundUVSetCount(const ColladaEncodeState& s, const moxx::Mesh& mesh) {
    switch (s.textureCoordinates) {
    case o::UVS_NONE: return 0;
    case o::UVS_FIRST: return mesh.getUVSetsCount() > 0 ? 1 : 0;
    default: return mesh.getUVSetsCount();
    }
}

std::map<const moxx::Mesh*, std::string> writeGeometries(ColladaEncodeState& s, MeshStatistics& statistics) {
    std::map<const moxx::Mesh*, std::string> geometryIds;
    // Compared by address: a geometry shared by many instances is written once, and the instances
    // find it again through the returned ids.
    std::unordered_set<const moxx::Geometry*> seen;
    IDSource geometryIdSource("Geometry");
    // One counter for the whole document, so source ids do not repeat between meshes. A mesh with
    // normals and one texture-coordinate set takes GeometrySource0 to GeometrySource2, and the
    // next mesh goes on with GeometrySource3.
    IDSource sourceIds("GeometrySource");
    collada::GeometryLibrary library(s.streamWriter);
    for (const InstanceGroup& group : s.groups)
        for (const ColladaInstance& instance : group.instances) {
            if (!instance.geometry || !seen.insert(instance.geometry.get()).second)
                continue;
            for (const auto& mesh : instance.geometry->getMeshes()) {
                const std::string id = geometryIdSource.next();
                geometryIds.emplace(mesh.get(), id);
                // The statistics are collected only for the log; without it both of their members
                // stay as they were passed in.
                if (s.writeLog) {
                    statistics.indexOf.emplace(mesh.get(), statistics.meshes.size());
                    statistics.meshes.push_back(mesh.get());
                }
                MeshWriter(s, *mesh, sourceIds).write(library, id);
            }
        }
    library.closeLibrary();
    return geometryIds;
}

} // namespace collada
