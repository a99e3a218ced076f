#include "obj/OBJFileWriter.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/URI.h"
#include "obj/OBJTextLine.h"

#include <array>
#include <cmath>
#include <ctime>

namespace o = common::options;

bool MaterialValueLess::operator()(const std::shared_ptr<moxx::Material>& a,
                                   const std::shared_ptr<moxx::Material>& b) const {
    return *a < *b;
}

OBJFileWriter::OBJFileWriter(const OBJExportOptions& options, const OBJMaterialSet& materials,
                             moxx::NamePreparator& names, const moxx::NamePreparator::NamespaceInfoPtr& groupNamespace)
    : options(options), materials(materials), names(names), groupNamespace(groupNamespace) {}

int OBJFileWriter::digitsOf(double precision) {
    return static_cast<int>(std::ceil(std::fabs(std::log10(precision)) - static_cast<double>(1e-8f)));
}

double OBJFileWriter::roundTo(double value, int digits) {
    // The powers std::pow gives, looked up: a call per coordinate was a tenth of the writer's time.
    static const auto POWERS = [] {
        std::array<double, 32> powers{};
        for (std::size_t d = 0; d < powers.size(); ++d)
            powers[d] = std::pow(10.0, static_cast<int>(d));
        return powers;
    }();
    const double factor = digits >= 0 && static_cast<std::size_t>(digits) < POWERS.size()
                              ? POWERS[static_cast<std::size_t>(digits)]
                              : std::pow(10.0, digits);
    if (-1.0 / factor < value && value < 1.0 / factor)
        return 0.0;
    return std::rint(value * factor) * (1.0 / factor);
}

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
    localtime_r(&now, &local);
    // asctime's layout with English names, whatever the locale.
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", DAYS[local.tm_wday % 7],
                  MONTHS[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  1900 + local.tm_year);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

namespace {

// A block of coordinates in fixed notation with exactly digits decimals.
void writeCoordinates(std::wostream& out, OBJTextLine& line, const wchar_t* tag, const std::vector<double>& values,
                      std::size_t width, int digits) {
    for (std::size_t i = 0; i + width <= values.size(); i += width) {
        line.clear();
        line.append(tag);
        for (std::size_t c = 0; c < width; ++c) {
            line.append(L' ');
            line.appendFixed(OBJFileWriter::roundTo(values[i + c], digits), digits);
        }
        line.append(L'\n');
        line.writeTo(out);
    }
}

void writeCount(std::wostream& out, std::uint64_t count, const wchar_t* one, const wchar_t* many) {
    out << L"# " << count << (count > 1 ? many : one) << L"\n\n";
}

} // namespace

void OBJFileWriter::write(std::wostream& out, const std::vector<OBJInstance>& instances,
                          OBJFileStatistics& statistics) {
    out << L"# created with " << commentSafe(common::createVersionText(options.applicationText)) << L'\n';
    out << L"# creation date: " << creationDate() << L"\n\n";
    if (options.includeMaterials)
        out << L"mtllib " << options.libraryName << L".mtl\n\n";

    const int vertexDigits = digitsOf(options.precisions[0]);
    const int normalDigits = digitsOf(options.precisions[1]);
    const int uvDigits = digitsOf(options.precisions[2]);
    std::uint64_t positionBase = 1;
    std::uint64_t normalBase = 1;
    std::uint64_t uvBase = 1;
    OBJTextLine line;
    for (const OBJInstance& instance : instances) {
        if (!instance.geometry)
            continue;
        const auto& meshes = instance.geometry->getMeshes();
        const std::shared_ptr<moxx::URI> uri = instance.geometry->getURI();
        for (std::size_t w = 0; w < meshes.size(); ++w) {
            const moxx::Mesh& mesh = *meshes[w];
            const std::shared_ptr<moxx::Material> material =
                w < instance.materials.size() ? instance.materials[w] : nullptr;
            out << L"# mesh '" << commentSafe(mesh.getName()) << L"' from geometry '"
                << commentSafe(uri ? uri->getWideString() : std::wstring()) << L"'\n";

            const std::vector<double>& positions = mesh.getVertexCoords();
            writeCoordinates(out, line, L"v", positions, 3, vertexDigits);
            const std::uint64_t positionCount = positions.size() / 3;
            writeCount(out, positionCount, L" vertex", L" vertices");

            const std::vector<double>& normals = mesh.getVertexNormalsCoords();
            const std::uint64_t normalCount = normals.size() / 3;
            if (normalCount > 0) {
                writeCoordinates(out, line, L"vn", normals, 3, normalDigits);
                writeCount(out, normalCount, L" vertex normal", L" vertex normals");
            }

            std::uint64_t uvCount = 0;
            if (options.textureCoordinates == o::UVS_FIRST && mesh.getUVSetsCount() > 0 &&
                mesh.getUVCoords(0).size() >= 2) {
                const std::vector<double>& uvs = mesh.getUVCoords(0);
                writeCoordinates(out, line, L"vt", uvs, 2, uvDigits);
                uvCount = uvs.size() / 2;
                writeCount(out, uvCount, L" texture coordinate", L" texture coordinates");
            }

            std::wstring usedMaterial;
            if (options.includeMaterials && material) {
                const auto entry = materials.find(material);
                usedMaterial = entry != materials.end() ? (*entry)->name() : material->name();
            }
            std::wstring group;
            if (options.meshGranularity == o::PER_MATERIAL && options.includeMaterials)
                group = usedMaterial;
            else if (options.meshGranularity == o::PER_MATERIAL)
                group = names.legalizedAndUniquified(material ? material->name() : std::wstring(),
                                                     moxx::NamePreparator::ENTITY_GROUP, groupNamespace);
            else
                group =
                    names.legalizedAndUniquified(mesh.getName(), moxx::NamePreparator::ENTITY_GROUP, groupNamespace);
            out << L"g " << group << L"\ns off\n";
            if (options.includeMaterials)
                out << L"usemtl " << usedMaterial << L'\n';

            const std::size_t faceCount = mesh.getFaceCount();
            for (std::size_t f = 0; f < faceCount; ++f) {
                line.clear();
                line.append(L'f');
                const std::uint32_t corners = mesh.getFaceVertexCount(f);
                const std::uint32_t* vertices = mesh.getFaceVertexIndices(f);
                const std::uint32_t uvCorners = uvCount > 0 ? mesh.getFaceUVCount(f, 0) : 0;
                const std::uint32_t* uvIndices = uvCorners > 0 ? mesh.getFaceUVIndices(f, 0) : nullptr;
                const std::uint32_t normalCorners = mesh.getFaceVertexNormalCount(f);
                const std::uint32_t* normalIndices = normalCorners > 0 ? mesh.getFaceVertexNormalIndices(f) : nullptr;
                for (std::uint32_t c = 0; c < corners; ++c) {
                    line.append(L' ');
                    line.appendUnsigned(positionBase + vertices[c]);
                    const bool withUV = uvIndices != nullptr && c < uvCorners;
                    if (withUV) {
                        line.append(L'/');
                        line.appendUnsigned(uvBase + uvIndices[c]);
                    }
                    if (normalIndices != nullptr && c < normalCorners) {
                        line.append(withUV ? L"/" : L"//");
                        line.appendUnsigned(normalBase + normalIndices[c]);
                    }
                }
                line.append(L'\n');
                line.writeTo(out);
            }
            writeCount(out, faceCount, L" face", L" faces");

            positionBase += positionCount;
            normalBase += normalCount;
            uvBase += uvCount;
            statistics.totalPolygons += faceCount;
            statistics.meshNames.push_back(mesh.getName());
            statistics.polygons.push_back(static_cast<std::int32_t>(faceCount));
            statistics.materials.push_back(usedMaterial);
        }
    }
}
