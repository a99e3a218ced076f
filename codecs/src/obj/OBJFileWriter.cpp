/*
 * Turns a list of instances into the text of one OBJ file: a header, then the coordinates, group,
 * material and faces of each mesh. write walks the meshes in order and first fixes what depends on
 * that order (index bases, group and material names) in a MeshText, so that the text itself can be
 * made in any order. With tasks, small meshes are made side by side in batches and large ones in
 * segments; without tasks the same segment code writes through a block to the stream. Either way
 * the text reaches the stream in mesh order.
 */
#include "obj/OBJFileWriter.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/RoomFaultedAhead.h"
#include "common/WrittenInOrder.h"
#include "moxx/EncodeTasks.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/URI.h"
#include "obj/OBJTextLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>

namespace o = common::options;

// Compares the materials themselves, not the pointers, so two objects with equal values count as
// one. Both pointers must be non-null; write checks this before its lookup.
bool MaterialValueLess::operator()(const std::shared_ptr<moxx::Material>& a,
                                   const std::shared_ptr<moxx::Material>& b) const {
    return *a < *b;
}

OBJFileWriter::OBJFileWriter(const OBJExportOptions& options, const OBJMaterialSet& materials,
                             moxx::NamePreparator& names, const moxx::NamePreparator::NamespaceInfoPtr& groupNamespace)
    : options(options), materials(materials), names(names), groupNamespace(groupNamespace) {}

// The number of decimals that shows a precision: 0.001 gives 3, 0.0005 gives 4 (its logarithm is
// about -3.3) and 1 gives 0. The small subtraction keeps a logarithm that comes out a hair above a
// whole number from adding a decimal.
int OBJFileWriter::digitsOf(double precision) {
    return static_cast<int>(std::ceil(std::fabs(std::log10(precision)) - static_cast<double>(1e-8f)));
}

double OBJFileWriter::powerOfTen(int digits) {
    // The powers std::pow gives, looked up: a call per coordinate was a tenth of the writer's time.
    static const auto POWERS = [] {
        std::array<double, 32> powers{};
        for (std::size_t d = 0; d < powers.size(); ++d)
            powers[d] = std::pow(10.0, static_cast<int>(d));
        return powers;
    }();
    // Digits outside the table, negative ones included, are computed directly.
    return digits >= 0 && static_cast<std::size_t>(digits) < POWERS.size() ? POWERS[static_cast<std::size_t>(digits)]
                                                                           : std::pow(10.0, digits);
}

double OBJFileWriter::roundTo(double value, int digits) {
    const double factor = powerOfTen(digits);
    // Anything smaller in size than one unit of the last decimal becomes plain 0, which also
    // avoids a negative zero. With 3 digits 0.0009 gives 0, not 0.001, while 1.2346 gives 1235 /
    // 1000 = 1.235. scaledOf applies the same limit, so both ways agree.
    if (-1.0 / factor < value && value < 1.0 / factor)
        return 0.0;
    return std::rint(value * factor) * (1.0 / factor);
}

// From the rounded integer where that is the same text (far below 2^53, where the scaled product's error
// stays well under half a unit of the last decimal), otherwise from the rounded double.
void OBJFileWriter::appendRounded(OBJTextLine& line, double value, const Rounding& rounding) {
    std::int64_t scaled = 0;
    if (scaledOf(value, rounding, scaled))
        line.appendScaled(scaled, rounding.digits);
    else
        line.appendFixed(roundTo(value, rounding.digits), rounding.digits);
}

// Gives the value as a whole number of last-decimal units, 1.2346 with 3 digits as 1235, or
// returns false when the caller has to use roundTo. On false, scaled is not set.
bool OBJFileWriter::scaledOf(double value, const Rounding& rounding, std::int64_t& scaled) {
    const int digits = rounding.digits;
    if (digits < 0 || digits > 17)
        return false;
    if (-rounding.inverse < value && value < rounding.inverse) {
        scaled = 0;
        return true;
    }
    const double rounded = std::rint(value * rounding.factor);
    // NaN fails this comparison and infinity exceeds the limit, so both return false and go the
    // roundTo way. With 3 digits the limit is reached at about 1.1e12.
    if (std::fabs(rounded) < 1125899906842624.0 && rounded != 0.0) { // 2^50
        scaled = static_cast<std::int64_t>(rounded);
        return true;
    }
    return false;
}

// Computes the factor and its inverse once for a whole block of coordinates. The inverse is formed
// as in roundTo, so the limit around zero is the same.
OBJFileWriter::Rounding::Rounding(int digits)
    : digits(digits), factor(powerOfTen(digits)), inverse(1.0 / powerOfTen(digits)) {}

// A line break would end the '#' comment, and the rest of the name would be read as an OBJ
// statement.
std::wstring OBJFileWriter::commentSafe(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    return text;
}

std::wstring OBJFileWriter::creationDate() {
    static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills the caller's own structure instead of a static buffer shared
    // between threads.
    localtime_r(&now, &local);
    // asctime's layout with English names, whatever the locale.
    char text[64];
    // The day of the month has width 3, which includes the space before it, as in "Wed Jan  1
    // 09:05:00 2025". Unlike asctime there is no line break at the end; the caller adds it.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", DAYS[local.tm_wday % 7],
                  MONTHS[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  1900 + local.tm_year);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

namespace {

// Direct output (no pieces) is handed to the stream in blocks of about this many bytes.
constexpr std::size_t DIRECT_BLOCK = std::size_t(1) << 16;

// Where a mesh's text goes: a text of its own (made as a piece, written later) or the stream,
// through a block of text that is written whenever it has grown large enough.
struct TextSink {
    // A reference, so copies of the sink passed by value still append to the same text.
    OBJTextLine& text;
    common::HostTextOutput* stream = nullptr;
    // Called after complete lines. With a stream, the text goes out once it holds 65536 or more;
    // what remains below that is written by format at the end of the mesh. Without a stream the
    // text just grows.
    void lineDone() {
        if (stream != nullptr && text.size() >= DIRECT_BLOCK) {
            text.writeTo(*stream);
            text.clear();
        }
    }
};

// Elements [first, last) of a block of coordinates in fixed notation with exactly digits decimals.
void writeCoordinates(TextSink& out, const char* tag, const std::vector<double>& values, std::size_t width, int digits,
                      std::size_t first, std::size_t last) {
    OBJTextLine& line = out.text;
    // One rounding for the whole block, since the digits do not change between lines.
    const OBJFileWriter::Rounding rounding(digits);
    const std::size_t tagLength = std::strlen(tag);
    std::int64_t scaled[3];
    // first and last count elements, not doubles: with width 3, element 2 starts at value 6. An
    // incomplete element at the end of the values is left out.
    for (std::size_t i = first * width; i + width <= values.size() && i < last * width; i += width) {
        // A line of numbers written from their integers is made in one piece.
        bool whole = width <= 3;
        // Stops at the first component that scaledOf declines; the whole line is then written
        // component by component, so the partly filled array is not used.
        for (std::size_t c = 0; whole && c < width; ++c)
            whole = OBJFileWriter::scaledOf(values[i + c], rounding, scaled[c]);
        if (whole) {
            line.appendScaledLine(tag, tagLength, scaled, width, digits);
        } else {
            line.appendPlain(tag, tagLength);
            for (std::size_t c = 0; c < width; ++c) {
                line.append(' ');
                OBJFileWriter::appendRounded(line, values[i + c], rounding);
            }
            line.append('\n');
        }
        out.lineDone();
    }
}

// The count as the classic locale of the output stream prints it.
void writeCount(TextSink& out, std::uint64_t count, const char* one, const char* many) {
    out.text.append("# ");
    out.text.appendUnsigned(count);
    // The singular is used for 0 as well as 1: "# 0 face", "# 1 face", "# 2 faces". Both words
    // bring their own leading space.
    out.text.append(count > 1 ? many : one);
    out.text.append("\n\n");
    out.lineDone();
}

// One mesh of the file, with what comes before it fixed: its names and where its indices start.
struct MeshText {
    // Borrowed from the instance's geometry, which the list passed to write has to keep alive
    // until the text is written.
    const moxx::Mesh* mesh = nullptr;
    std::wstring uri;
    std::wstring group;
    std::wstring usedMaterial;
    // OBJ counts vertices, normals and texture coordinates from 1 through the whole file, while
    // mesh indices start at 0, so a base is added to each index.
    std::uint64_t positionBase = 1;
    std::uint64_t normalBase = 1;
    std::uint64_t uvBase = 1;
    // Stays 0 when texture coordinates are not to be written; the vt lines and the face references
    // to them both depend on it.
    std::uint64_t uvCount = 0;
    OBJTextLine text;
};

// The blocks of a batch of meshes are made side by side: about this many characters at most, so
// that a large file is never held as text whole. A mesh larger than that is made a few segments
// at a time.
constexpr std::size_t BATCH_CHARACTERS = std::size_t(1) << 22;

// A part of a mesh's text: one of its lines, or a range of its vertex, normal, texture-coordinate
// or face lines.
struct Segment {
    // The parts are listed in the order they have in the file. Only V, VN, VT and F use first and
    // last.
    enum Part { HEADER, V, V_COUNT, VN, VN_COUNT, VT, VT_COUNT, GROUP, F, F_COUNT } part;
    std::size_t first = 0;
    std::size_t last = 0;
};

// Lines of a large mesh's text made as one piece.
constexpr std::size_t SEGMENT_LINES = 65536;
// Pieces made and not yet written at most, so that a large mesh is held a few MiB at a time.
constexpr std::size_t SEGMENTS_HELD = 32;

// Cuts a mesh into parts in file order, with at most the given number of lines in each range. For
// 150,000 vertices and 65,536 lines the ranges are [0, 65536), [65536, 131072) and [131072,
// 150000). The header, group and the vertex and face counts are there even for an empty mesh, so
// the result is never empty.
std::vector<Segment> segmentsOf(const moxx::Mesh& mesh, std::uint64_t uvCount, std::size_t lines) {
    std::vector<Segment> segments;
    const auto ranges = [&](Segment::Part part, std::size_t count) {
        for (std::size_t first = 0; first < count; first += lines)
            segments.push_back({part, first, std::min(count, first + lines)});
    };
    segments.push_back({Segment::HEADER});
    ranges(Segment::V, mesh.getVertexCoords().size() / 3);
    segments.push_back({Segment::V_COUNT});
    if (mesh.getVertexNormalsCoords().size() / 3 > 0) {
        ranges(Segment::VN, mesh.getVertexNormalsCoords().size() / 3);
        segments.push_back({Segment::VN_COUNT});
    }
    if (uvCount > 0) {
        ranges(Segment::VT, static_cast<std::size_t>(uvCount));
        segments.push_back({Segment::VT_COUNT});
    }
    segments.push_back({Segment::GROUP});
    ranges(Segment::F, mesh.getFaceCount());
    segments.push_back({Segment::F_COUNT});
    return segments;
}

// A rough size: 40 characters per vertex or normal and 48 per face, without texture coordinates.
// 1,000 vertices, 1,000 normals and 2,000 faces give 80,000 + 96,000 = 176,000. It decides how
// meshes are grouped and how much is reserved, not what is written.
std::size_t estimatedCharacters(const moxx::Mesh& mesh) {
    return 40 * (mesh.getVertexCoords().size() + mesh.getVertexNormalsCoords().size()) / 3 + 48 * mesh.getFaceCount();
}

} // namespace

void OBJFileWriter::write(common::HostTextOutput& out, const std::vector<OBJInstance>& instances,
                          OBJFileStatistics& statistics, moxx::EncodeTasks* tasks) {
    const std::optional<OBJTextLine::Encoding>& encoding = out.byteEncoding();
    {
        OBJTextLine header;
        header.makeBytesFor(encoding);
        header.append("# created with ");
        header.append(commentSafe(common::createVersionText(options.applicationText)));
        header.append("\n# creation date: ");
        header.append(creationDate());
        header.append("\n\n");
        // The name has to match the one the faces' materials are looked up in, so it is the
        // cleaned libraryName and not the base name, whose spaces could split this line.
        if (options.includeMaterials) {
            header.append("mtllib ");
            header.append(options.libraryName);
            header.append(".mtl\n\n");
        }
        header.writeTo(out);
    }
    // The workers fault the output's room in as they make the text that fills it.
    std::optional<common::RoomFaultedAhead> room;
    if (tasks != nullptr && encoding && out.output() != nullptr) {
        std::size_t estimate = 0;
        for (const OBJInstance& instance : instances)
            if (instance.geometry)
                for (const auto& mesh : instance.geometry->getMeshes())
                    estimate += estimatedCharacters(*mesh);
        room.emplace(*out.output(), out.outputHandle(), estimate, *tasks);
    }
    const auto madeText = [&](const OBJTextLine& text) {
        if (room)
            room->faultInNext(text.size());
    };

    const int vertexDigits = digitsOf(options.precisions[0]);
    const int normalDigits = digitsOf(options.precisions[1]);
    const int uvDigits = digitsOf(options.precisions[2]);
    // Writes one segment into the sink. It reads only the mesh, the MeshText and the options, with
    // no numbering or naming of its own, so different segments can be made at the same time into
    // different texts.
    const auto writeSegment = [&](const MeshText& m, const Segment& segment, TextSink text) {
        const moxx::Mesh& mesh = *m.mesh;
        OBJTextLine& line = text.text;
        switch (segment.part) {
        case Segment::HEADER:
            line.append("# mesh '");
            line.append(commentSafe(mesh.getName()));
            line.append("' from geometry '");
            line.append(commentSafe(m.uri));
            line.append("'\n");
            text.lineDone();
            break;
        case Segment::V:
            writeCoordinates(text, "v", mesh.getVertexCoords(), 3, vertexDigits, segment.first, segment.last);
            break;
        case Segment::V_COUNT: writeCount(text, mesh.getVertexCoords().size() / 3, " vertex", " vertices"); break;
        case Segment::VN:
            writeCoordinates(text, "vn", mesh.getVertexNormalsCoords(), 3, normalDigits, segment.first, segment.last);
            break;
        case Segment::VN_COUNT:
            writeCount(text, mesh.getVertexNormalsCoords().size() / 3, " vertex normal", " vertex normals");
            break;
        case Segment::VT:
            writeCoordinates(text, "vt", mesh.getUVCoords(0), 2, uvDigits, segment.first, segment.last);
            break;
        case Segment::VT_COUNT: writeCount(text, m.uvCount, " texture coordinate", " texture coordinates"); break;
        case Segment::GROUP:
            line.append("g ");
            line.append(m.group);
            line.append("\ns off\n");
            if (options.includeMaterials) {
                line.append("usemtl ");
                line.append(m.usedMaterial);
                line.append('\n');
            }
            text.lineDone();
            break;
        case Segment::F:
            for (std::size_t f = segment.first; f < segment.last; ++f) {
                line.append('f');
                const std::uint32_t corners = mesh.getFaceVertexCount(f);
                const std::uint32_t* vertices = mesh.getFaceVertexIndices(f);
                // The mesh may have texture coordinates that are not written. Then uvCount is 0
                // and the faces must not refer to them.
                const std::uint32_t uvCorners = m.uvCount > 0 ? mesh.getFaceUVCount(f, 0) : 0;
                const std::uint32_t* uvIndices = uvCorners > 0 ? mesh.getFaceUVIndices(f, 0) : nullptr;
                const std::uint32_t normalCorners = mesh.getFaceVertexNormalCount(f);
                const std::uint32_t* normalIndices = normalCorners > 0 ? mesh.getFaceVertexNormalIndices(f) : nullptr;
                // Faces with positions only are appended in one call.
                if (uvIndices == nullptr && normalIndices == nullptr) {
                    line.appendIndices(vertices, corners, m.positionBase);
                    line.append('\n');
                    text.lineDone();
                    continue;
                }
                // With index 0 at a corner and the bases 5, 3 and 2 for position, texture
                // coordinate and normal, the corner is written as 5/3/2, without a normal as 5/3,
                // and without a texture coordinate as 5//2.
                for (std::uint32_t c = 0; c < corners; ++c) {
                    line.append(' ');
                    line.appendUnsigned(m.positionBase + vertices[c]);
                    const bool withUV = uvIndices != nullptr && c < uvCorners;
                    if (withUV) {
                        line.append('/');
                        line.appendUnsigned(m.uvBase + uvIndices[c]);
                    }
                    if (normalIndices != nullptr && c < normalCorners) {
                        // Takes one slash after a texture coordinate and two without one, where
                        // the second marks the empty place.
                        line.appendPlain("//", withUV ? 1 : 2);
                        line.appendUnsigned(m.normalBase + normalIndices[c]);
                    }
                }
                line.append('\n');
                text.lineDone();
            }
            break;
        case Segment::F_COUNT: writeCount(text, mesh.getFaceCount(), " face", " faces"); break;
        }
    };
    // Makes a whole mesh in one go: the largest possible line count gives each part a single
    // range.
    const auto format = [&](const MeshText& m, TextSink text) {
        for (const Segment& segment : segmentsOf(*m.mesh, m.uvCount, static_cast<std::size_t>(-1)))
            writeSegment(m, segment, text);
        // Sends out what lineDone left below the block size and empties the text for the next
        // mesh. Without a stream the caller writes the text.
        if (text.stream != nullptr) {
            text.text.writeTo(*text.stream);
            text.text.clear();
        }
    };
    // Meshes made alone, in segments side by side, a few ahead of the one written; kept until a
    // batch or the end, so that the segments of one mesh and the next flow without a pause.
    std::vector<MeshText> alone;
    const auto writeAlone = [&] {
        // Holds pointers into alone, so alone must not change until all segments are written.
        std::vector<std::pair<const MeshText*, Segment>> segments;
        for (const MeshText& m : alone)
            for (const Segment& segment : segmentsOf(*m.mesh, m.uvCount, SEGMENT_LINES))
                segments.emplace_back(&m, segment);
        // A ring of at most 32 texts: segment 32 reuses the text of segment 0. The same number is
        // passed as the limit of pieces held, because a text may be refilled only after it has
        // been written.
        std::vector<OBJTextLine> texts(std::min(SEGMENTS_HELD, segments.size()));
        for (OBJTextLine& text : texts)
            text.makeBytesFor(encoding);
        common::makeAndWriteHeldInOrder(
            *tasks, segments.size(), texts.size(),
            [&](std::size_t i) {
                OBJTextLine& text = texts[i % texts.size()];
                text.clear();
                writeSegment(*segments[i].first, segments[i].second, TextSink{text, nullptr});
                madeText(text);
            },
            [&](std::size_t i) { texts[i % texts.size()].writeTo(out); });
        alone.clear();
    };

    std::vector<MeshText> batch;
    std::size_t batchCharacters = 0;
    // Settles the current batch: several meshes with tasks are made and written as pieces, a
    // single one with tasks is moved to alone, and without tasks each is written directly. An
    // empty batch does nothing.
    const auto flush = [&] {
        const bool inPieces = tasks != nullptr && batch.size() > 1;
        // Meshes waiting in alone come before this batch in the file, so they must be written
        // first.
        if (inPieces && !alone.empty())
            writeAlone();
        if (inPieces)
            common::makeAndWriteInOrder(
                *tasks, batch.size(),
                [&](std::size_t i) {
                    batch[i].text.reserve(estimatedCharacters(*batch[i].mesh));
                    format(batch[i], TextSink{batch[i].text, nullptr});
                    madeText(batch[i].text);
                },
                [&](std::size_t i) { batch[i].text.writeTo(out); });
        OBJTextLine direct;
        direct.makeBytesFor(encoding);
        for (MeshText& m : batch) {
            // Statistics are taken for each mesh in file order, before a mesh may be moved to
            // alone below.
            const std::size_t faceCount = m.mesh->getFaceCount();
            statistics.totalPolygons += faceCount;
            statistics.meshNames.push_back(m.mesh->getName());
            statistics.polygons.push_back(static_cast<std::int32_t>(faceCount));
            statistics.materials.push_back(m.usedMaterial);
            if (!inPieces && tasks != nullptr)
                alone.push_back(std::move(m));
            else if (!inPieces)
                format(m, TextSink{direct, &out});
        }
        batch.clear();
        batchCharacters = 0;
    };

    // Bases, names and materials are settled in this one loop, in file order, before any text of
    // the mesh is made.
    std::uint64_t positionBase = 1;
    std::uint64_t normalBase = 1;
    std::uint64_t uvBase = 1;
    for (const OBJInstance& instance : instances) {
        if (!instance.geometry)
            continue;
        const auto& meshes = instance.geometry->getMeshes();
        const std::shared_ptr<moxx::URI> uri = instance.geometry->getURI();
        for (std::size_t w = 0; w < meshes.size(); ++w) {
            const moxx::Mesh& mesh = *meshes[w];
            // A mesh beyond the end of the material list has no material.
            const std::shared_ptr<moxx::Material> material =
                w < instance.materials.size() ? instance.materials[w] : nullptr;
            MeshText m;
            m.text.makeBytesFor(encoding);
            m.mesh = &mesh;
            m.uri = uri ? uri->getWideString() : std::wstring();
            m.positionBase = positionBase;
            m.normalBase = normalBase;
            m.uvBase = uvBase;
            // Only the first texture-coordinate set is used, and only if it holds at least one
            // complete pair.
            if (options.textureCoordinates == o::UVS_FIRST && mesh.getUVSetsCount() > 0 &&
                mesh.getUVCoords(0).size() >= 2)
                m.uvCount = mesh.getUVCoords(0).size() / 2;
            if (options.includeMaterials && material) {
                // Looks the material up by value and takes the name of the entry in the export's
                // set, so meshes with equal materials refer to one name.
                const auto entry = materials.find(material);
                m.usedMaterial = entry != materials.end() ? (*entry)->name() : material->name();
            }
            // Meshes with the same material get the same group name here. The other two cases make
            // each name legal and unique within the group namespace.
            if (options.meshGranularity == o::PER_MATERIAL && options.includeMaterials)
                m.group = m.usedMaterial;
            else if (options.meshGranularity == o::PER_MATERIAL)
                m.group = names.legalizedAndUniquified(material ? material->name() : std::wstring(),
                                                       moxx::NamePreparator::ENTITY_GROUP, groupNamespace);
            else
                m.group =
                    names.legalizedAndUniquified(mesh.getName(), moxx::NamePreparator::ENTITY_GROUP, groupNamespace);
            // Moves on by the lines this mesh writes: after a mesh with 4 vertices the next one
            // starts at 5. Texture coordinates use uvCount, not the mesh's own count, so unwritten
            // ones do not shift later indices.
            positionBase += mesh.getVertexCoords().size() / 3;
            normalBase += mesh.getVertexNormalsCoords().size() / 3;
            uvBase += m.uvCount;
            // A mesh too large for a batch goes alone, straight to the stream.
            const std::size_t characters = estimatedCharacters(mesh);
            // Closing the batch first leaves the large mesh as the only one in the next batch,
            // which the check below then flushes at once.
            if (characters >= BATCH_CHARACTERS)
                flush();
            batchCharacters += characters;
            batch.push_back(std::move(m));
            // The mesh that crosses the limit is still part of the batch: 3,000,000 characters
            // followed by 2,000,000 are flushed together as 5,000,000.
            if (batchCharacters >= BATCH_CHARACTERS)
                flush();
        }
    }
    // The last batch goes first, because flush may add its only mesh to alone; the check after it
    // then writes whatever still waits there.
    flush();
    if (!alone.empty())
        writeAlone();
}
