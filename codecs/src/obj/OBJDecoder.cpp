/*
 * Parses OBJ text into coordinate lists for the whole file and a list of meshes under
 * construction, then builds one geometry from them. While reading, faces turn the file's global
 * indices into indices local to the current mesh and note material names only. After the last line
 * the material library is resolved, and each mesh then copies the coordinates it uses and swaps
 * its names for materials. That order lets a library statement stand anywhere in the file. Broken
 * coordinates or vertex indices end the decode with an exception, while bad UV or normal indices
 * and an unresolved library only add warnings.
 */
#include "obj/OBJDecoder.h"

#include "common/CNumbers.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"
#include "obj/TextReading.h"
#include "util/common/FiniteCoordinates.h"
#include "util/common/StringUtils.h"

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <array>
#include <list>
#include <stdexcept>
#include <unordered_map>

namespace {

// Stands for "no material chosen yet" and is compared as plain text, so a usemtl with this very
// word selects the default material too.
const char* const DEFAULT_MATERIAL = "@@@default@@@";

// The values index the per-kind arrays and equal the slot numbers within a face corner
// (position/uv/normal), which readFace relies on.
enum Kind { POSITION = 0, UV = 1, NORMAL_KIND = 2 };

// A mesh under construction: its builder, its materials by first use, and per coordinate kind
// the global indices its faces use, in order of first use.
class ProtoMesh {
public:
    virtual ~ProtoMesh() = default;

    // Gives a global index its place in usedIndices, adding it on first use: 7, 3, 7 yields 0, 1,
    // 0. The two containers must change together, as the local index is the position at which
    // finalize writes that coordinate.
    std::uint32_t localIndex(int kind, std::uint64_t globalIndex) {
        const auto [entry, added] =
            localIndices[kind].try_emplace(globalIndex, static_cast<std::uint32_t>(usedIndices[kind].size()));
        if (added)
            usedIndices[kind].push_back(globalIndex);
        return entry->second;
    }

    // Call it once, after the last face: it fills the builder's coordinate and material lists and
    // empties the index tables, so a later localIndex would start again at 0.
    void finalize(const std::array<std::vector<double>, 3>& coordinates,
                  const std::unordered_map<std::wstring, std::shared_ptr<moxx::Material>>& materials) {
        static constexpr std::size_t WIDTH[3] = {3, 2, 3};
        std::array<std::vector<double>, 3> lists;
        for (int kind = 0; kind < 3; ++kind) {
            lists[kind].reserve(usedIndices[kind].size() * WIDTH[kind]);
            // Copies whole tuples in local order. Global UV index 5 reads the doubles at 10 and
            // 11. Nothing is checked here, since readFace passes on only indices that are inside
            // the lists.
            for (const std::uint64_t global : usedIndices[kind])
                for (std::size_t c = 0; c < WIDTH[kind]; ++c)
                    lists[kind].push_back(coordinates[kind][global * WIDTH[kind] + c]);
        }
        builder.addVertexCoords(lists[POSITION]);
        builder.addUVCoords(0, lists[UV]);
        builder.addNormalCoords(lists[NORMAL_KIND]);
        for (int kind = 0; kind < 3; ++kind) {
            usedIndices[kind].clear();
            localIndices[kind].clear();
        }
        moxx::MaterialBuilder defaults;
        const std::shared_ptr<moxx::Material> defaultMaterial = defaults.createSharedAndReset();
        // Adds exactly one material per name, in order of first use, because the faces already
        // hold positions in this list. A name the library lacks gets the default material;
        // skipping it would shift all later ones.
        for (const std::string& name : materialNames) {
            if (name == DEFAULT_MATERIAL) {
                builder.addMaterial(defaultMaterial);
                continue;
            }
            const auto found = materials.find(util::StringUtils::toOSWide(name));
            builder.addMaterial(found != materials.end() ? found->second : defaultMaterial);
        }
    }

    // Numbers materials per mesh in order of first use, so the same name can have different
    // indices in two meshes.
    std::uint32_t materialIndex(const std::string& name) {
        const auto [entry, added] = materialIndices.try_emplace(name, static_cast<std::uint32_t>(materialNames.size()));
        if (added)
            materialNames.push_back(name);
        return entry->second;
    }

    moxx::MeshBuilder builder;
    std::uint32_t faceCount = 0;

private:
    std::unordered_map<std::string, std::uint32_t> materialIndices;
    std::vector<std::string> materialNames;
    std::array<std::vector<std::uint64_t>, 3> usedIndices;
    std::array<std::unordered_map<std::uint64_t, std::uint32_t>, 3> localIndices;
};

// Splits at runs of blanks and tabs.
std::vector<std::string> splitBlanks(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            tokens.push_back(line.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// Appends exactly count values to out, which keeps the list a whole number of tuples; count has to
// match the kind's width in finalize. Further tokens are ignored, so "v 1 2 3 0.5" stores 1, 2, 3.
// Too few tokens, or one that does not parse, throws, and that ends the decode.
void readNumbers(std::istream& stream, const objtext::LineCountingBuffer& lines, std::size_t count,
                 std::vector<double>& out) {
    const std::string line = objtext::readLogicalLine(stream);
    const std::vector<std::string> tokens = splitBlanks(line);
    if (line.empty() || tokens.size() < count)
        throw std::runtime_error("illegal format");
    for (std::size_t i = 0; i < count; ++i) {
        double value = 0.0;
        if (!common::cnumbers::parseDouble(tokens[i], value))
            throw boost::bad_lexical_cast(typeid(std::string), typeid(double));
        // Coordinates become floats: beyond their range is as unusable as NaN.
        if (!util::isFiniteFloatCoordinate(value))
            throw std::runtime_error("OBJ Decoder: coordinate '" + tokens[i] + "' in line " +
                                     std::to_string(lines.currentLine()) +
                                     " is not a finite number within the float range");
        out.push_back(value);
    }
}

// Takes the whole rest of the line as one name, trims its ends and replaces the remaining
// characters other than ASCII letters, digits and underscore: " left wing-2" becomes
// "left_wing_2". It works on bytes, so a two-byte UTF-8 letter gives two underscores. A blank
// argument returns an empty string, which decode answers with a warning.
std::string groupName(std::istream& stream) {
    std::string name = objtext::readPhysicalLine(stream);
    std::size_t first = 0;
    while (first < name.size() && (name[first] == ' ' || name[first] == '\t'))
        ++first;
    std::size_t end = name.size();
    while (end > first &&
           (name[end - 1] == ' ' || name[end - 1] == '\t' || name[end - 1] == '\n' || name[end - 1] == '\r'))
        --end;
    name = name.substr(first, end - first);
    for (char& c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep)
            c = '_';
    }
    return name;
}

struct ParseState {
    std::array<std::vector<double>, 3> coordinates;
    // Belongs to the file, not to a mesh: a group statement leaves the current material in force.
    std::string material = DEFAULT_MATERIAL;
    std::wstring materialKey;
    // Starts with one mesh, so back() is valid from the first statement on and faces before the
    // first group have a place to go.
    std::list<ProtoMesh> meshes{1};
    bool droppedUV = false;
    bool droppedNormal = false;

    // Counts tuples, not doubles: six UV values are three entries.
    std::uint64_t count(int kind) const { return coordinates[kind].size() / (kind == UV ? 2 : 3); }
};

// Reads one face into the current mesh. slot says which part of a corner comes next: a slash moves
// it on, a blank sets it back to 0. In "1/2/3 4//5" the slots are 0, 1, 2 for the first corner and
// 0, 2 for the second. The first character that fits nowhere ends the face, and the rest of the
// line is ignored.
void readFace(std::istream& stream, ParseState& state) {
    ProtoMesh& mesh = state.meshes.back();
    const std::size_t face = mesh.builder.addFace();
    const std::string line = objtext::readLogicalLine(stream);
    std::size_t at = 0;
    int slot = 0;
    for (;;) {
        while (at < line.size() && line[at] == '/') {
            ++slot;
            ++at;
        }
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            slot = 0;
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && ((line[at] >= '0' && line[at] <= '9') || line[at] == '-'))
            ++at;
        if (at == start)
            break;
        const std::string token = line.substr(start, at - start);
        std::int32_t value = 0;
        if (!common::cnumbers::parseInt32Prefix(token, value))
            throw std::runtime_error("OBJ Decoder:: detected invalid index " + token);
        // Has to come before count(slot), which would index past the three lists for a corner such
        // as "1/2/3/4".
        if (slot >= 3)
            throw std::runtime_error("OBJ Decoder: syntax error in face list");
        // 64 bits: a relative index plus a large count must not wrap.
        const std::int64_t count = static_cast<std::int64_t>(state.count(slot));
        // Positive indices count from 1, others back from the entries read so far. With four
        // entries, 1 gives 0 and -1 gives 3; 0 gives 4 and -5 gives -1, which the range check
        // rejects. A face can therefore use only coordinates that stand before it.
        const std::int64_t index = value >= 1 ? static_cast<std::int64_t>(value) - 1 : value + count;
        const bool valid = index >= 0 && index < count;
        if (slot == 0) {
            if (!valid)
                throw std::runtime_error("OBJ Decoder: detected invalid vertex index " + std::to_string(index + 1) +
                                         " in face statement: " + line);
            mesh.builder.addFaceVertexIndex(face, mesh.localIndex(POSITION, static_cast<std::uint64_t>(index)));
        } else if (slot == 1) {
            if (valid)
                mesh.builder.addFaceUVIndex(face, 0, mesh.localIndex(UV, static_cast<std::uint64_t>(index)));
            else
                state.droppedUV = true;
        } else {
            if (valid)
                mesh.builder.addFaceNormalIndex(face, mesh.localIndex(NORMAL_KIND, static_cast<std::uint64_t>(index)));
            else
                state.droppedNormal = true;
        }
    }
    mesh.builder.setFaceMaterialIndex(face, mesh.materialIndex(state.material));
    ++mesh.faceCount;
}

} // namespace

OBJDecoder::OBJDecoder() {
    initKeywords();
}

OBJDecoder::~OBJDecoder() = default;

void OBJDecoder::initKeywords() {
    keywords = {{"", NONE},
                {"v", VERTEX},
                {"vt", TEXCOORD},
                {"vn", NORMAL},
                {"f", FACE},
                {"fo", FACE},
                {"mtllib", MATERIAL_LIBRARY},
                {"usemtl", USE_MATERIAL},
                {"g", GROUP},
                {"s", SMOOTHING},
                {"o", OBJECT}};
}

void OBJDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& source, mox::Cache* cache,
                        const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) {
    // Wraps the caller's buffer to count lines for error messages. Reading goes through the local
    // stream, so the state flags of source itself do not follow it.
    objtext::LineCountingBuffer lines(source.rdbuf());
    std::istream stream(&lines);
    const std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    ParseState state;
    while (stream.good()) {
        const std::string word = objtext::readWord(stream);
        if (word.empty() || word[0] == '#' || word[0] == '$') {
            objtext::skipLine(stream);
            continue;
        }
        const auto found = keywords.find(word);
        if (found == keywords.end())
            continue;
        switch (found->second) {
        case VERTEX: readNumbers(stream, lines, 3, state.coordinates[POSITION]); break;
        case TEXCOORD: readNumbers(stream, lines, 2, state.coordinates[UV]); break;
        case NORMAL: readNumbers(stream, lines, 3, state.coordinates[NORMAL_KIND]); break;
        case FACE: readFace(stream, state); break;
        // Only the name is kept, since the library may not be known yet; finalize looks it up.
        case USE_MATERIAL: state.material = objtext::readWord(stream); break;
        case MATERIAL_LIBRARY:
            // A later library statement replaces an earlier one, so one library at most is
            // resolved, relative to this file's own key.
            state.materialKey =
                moxx::ResolveMap::anchorRelativeKey(key, util::StringUtils::toOSWide(objtext::readLogicalLine(stream)));
            break;
        case GROUP: {
            const std::string name = groupName(stream);
            if (name.empty()) {
                warnings += L"OBJ Reader: missing or empty argument to obj group tag, tag is ignored.\n";
                break;
            }
            // A mesh without faces is reused, so "g a" directly followed by "g b" leaves one mesh
            // named b. A group name that comes back after other faces opens a new mesh and is not
            // joined to the earlier one.
            if (state.meshes.back().faceCount > 0)
                state.meshes.emplace_back();
            state.meshes.back().builder.setName(util::StringUtils::toOSWide(name));
            break;
        }
        default: break;
        }
    }

    std::unordered_map<std::wstring, std::shared_ptr<moxx::Material>> materials;
    if (!state.materialKey.empty()) {
        std::vector<std::shared_ptr<moxx::Material>> resolved;
        // A library that cannot be resolved costs only the materials: the failure becomes a
        // warning and the faces end up with the default material.
        try {
            moxx::DataBackend::resolveMaterial(cache, resolved, state.materialKey, resolveMap, &warnings);
        } catch (const std::exception& e) {
            warnings += L"Could not resolve material '" + state.materialKey + L"' - error '" +
                        util::StringUtils::toOSWide(e.what()) + L"'.\n";
        } catch (...) {
            warnings += L"Could not resolve material '" + state.materialKey + L"' - unspecified error.\n";
        }
        // try_emplace keeps the first of several materials with the same name.
        for (const auto& material : resolved)
            if (material)
                materials.try_emplace(material->name(), material);
    }
    // One warning per file, however many indices were dropped.
    if (state.droppedUV)
        warnings += L"OBJ Decoder: dropped at least one invalid UV index.\n";
    if (state.droppedNormal)
        warnings += L"OBJ Decoder: dropped at least one invalid vertex normal index.\n";

    // The mesh builder refuses meshes without faces: a group statement after the last face
    // would cost the whole file, so such meshes are left out while another mesh has faces.
    bool anyFaces = false;
    for (const ProtoMesh& mesh : state.meshes)
        anyFaces = anyFaces || mesh.faceCount > 0;
    moxx::GeometryBuilder geometry;
    for (ProtoMesh& mesh : state.meshes) {
        if (anyFaces && mesh.faceCount == 0)
            continue;
        // Has to run before the builder creates the mesh, because until then its faces point into
        // lists that are still empty.
        mesh.finalize(state.coordinates, materials);
        geometry.addMesh(mesh.builder.createSharedAndReset(&warnings));
    }
    geometry.setURI(uri);
    results.push_back(geometry.createSharedAndReset(&warnings));
}
