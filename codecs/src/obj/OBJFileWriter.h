#pragma once

#include "common/HostTextOutput.h"
#include "moxx/NamePreparator.h"
#include "obj/OBJEncoderOptions.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace moxx {
class EncodeTasks;
class Geometry;
class Material;
} // namespace moxx
class OBJTextLine;

// One finalized instance as the OBJ file writer prints it: a geometry and one material per mesh,
// in mesh order.
struct OBJInstance {
    std::shared_ptr<moxx::Geometry> geometry;
    std::vector<std::shared_ptr<moxx::Material>> materials;
};

// Materials ordered by value; of equal materials the first one stays.
struct MaterialValueLess {
    bool operator()(const std::shared_ptr<moxx::Material>& a, const std::shared_ptr<moxx::Material>& b) const;
};
using OBJMaterialSet = std::set<std::shared_ptr<moxx::Material>, MaterialValueLess>;

// What one written file holds, for the "writeLog" statistics.
struct OBJFileStatistics {
    std::uint64_t totalPolygons = 0;
    std::vector<std::wstring> meshNames;
    std::vector<std::int32_t> polygons;
    std::vector<std::wstring> materials;
};

// The text of one OBJ file: the header, "mtllib" when materials are included, and every mesh of
// every instance with indices global over the file, counted from 1.
class OBJFileWriter {
public:
    OBJFileWriter(const OBJExportOptions& options, const OBJMaterialSet& materials, moxx::NamePreparator& names,
                  const moxx::NamePreparator::NamespaceInfoPtr& groupNamespace);

    // The text of each mesh is made as a piece of tasks (null: on this thread), in batches, and
    // written in mesh order; names are given in that order before.
    void write(common::HostTextOutput& out, const std::vector<OBJInstance>& instances, OBJFileStatistics& statistics,
               moxx::EncodeTasks* tasks = nullptr);

    // Digits of a precision: ceil(|log10 p| - 1e-8f).
    static int digitsOf(double precision);
    // 10^digits as roundTo scales by it.
    static double powerOfTen(int digits);
    // The value as written with that many digits: rounded half to even, 0 inside (-10^-d, 10^-d).
    static double roundTo(double value, int digits);
    // A count of digits with the factors the rounding uses, worked out once for many values.
    struct Rounding {
        explicit Rounding(int digits);
        int digits;
        double factor;  // powerOfTen(digits)
        double inverse; // 1 / factor
    };
    // The text of roundTo(value, digits) with exactly digits decimals, as printf's "%.*f" of it.
    static void appendRounded(OBJTextLine& line, double value, const Rounding& rounding);
    // The value times 10^digits, rounded, when appendRounded writes it from that integer.
    static bool scaledOf(double value, const Rounding& rounding, std::int64_t& scaled);
    static void appendRounded(OBJTextLine& line, double value, int digits) {
        appendRounded(line, value, Rounding(digits));
    }
    // Comment text: line breaks become blanks.
    static std::wstring commentSafe(std::wstring text);
    // The "# creation date: " text of the local time.
    static std::wstring creationDate();

private:
    const OBJExportOptions& options;
    const OBJMaterialSet& materials;
    moxx::NamePreparator& names;
    moxx::NamePreparator::NamespaceInfoPtr groupNamespace;
};
