#pragma once

#include "moxx/HostRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class Shape;
class ShapeTree;
class ShapeImpl;

// Writes one shape tree into a host's ShapeTreeExtraction: the attribute catalogue, one record
// per shape in post-order, value pairs in shared blocks, and pooled numbers and texts. One
// extractor serves one request: construct, prepare, extract.
class ShapeTreeExtractor {
public:
    // std::invalid_argument when any of the eight vectors is not empty: the fixed positions of
    // 0.0 and 1.0 in numbers and every offset rely on starting empty. numbers gets 0.0 and 1.0
    // with the first write (prepare, once its checks pass, or a first interned number).
    explicit ShapeTreeExtractor(ShapeTreeExtraction& target);
    ~ShapeTreeExtractor();
    ShapeTreeExtractor(const ShapeTreeExtractor&) = delete;
    ShapeTreeExtractor& operator=(const ShapeTreeExtractor&) = delete;

    // Counts shapes, materials and attribute sets, checks every size against the int32 range and
    // every rule attribute's type (all before writing), then sizes the arrays and writes the
    // catalogue. std::length_error for a size beyond int32; std::runtime_error
    // "extracting shapetree attributes: unexpected type!" for an attribute without a value type.
    void prepare(const ShapeTree& tree);
    // Writes every record and value block; prepare must have run on the same tree.
    void extract(const ShapeTree& tree);

    // Pool entries: equal numbers share an index (-0 is 0, NaN is always new); equal texts share
    // an offset, the empty text is 0.
    std::int32_t internNumber(double value);
    std::int32_t internString(const std::wstring& text);

    // The key of a shape's group 2 block and of its group 4 block; counting and writing both use
    // these, so they agree on what is distinct.
    using MaterialKey = std::pair<const void*, const void*>;
    using AttrSetKey = std::tuple<std::vector<std::int32_t>, std::vector<std::int32_t>, std::vector<std::int32_t>,
                                  std::vector<std::int32_t>, std::vector<std::int32_t>, std::vector<std::int32_t>>;
    static MaterialKey materialKey(const Shape& shape);
    static AttrSetKey attrSetKey(const Shape& shape);

private:
    struct Frame;
    struct RuleAttribute {
        std::wstring name;
        std::int32_t typeCode; // the attribute store's code, 1 ... 6
    };

    void seedNumbers();
    void writePair(std::int32_t count, std::int32_t where);
    void writeRecord(const ShapeTree& tree, Frame& frame);
    std::int32_t writeMaterialBlock(const ShapeImpl& view);
    std::int32_t writeGroup1Block(const ShapeImpl& view);
    std::int32_t writeGroup3Block(const ShapeImpl& view);
    std::int32_t writeGroup4Block(const ShapeImpl& view);
    std::int32_t writeGroup5Block(const ShapeTree& tree, const Frame& frame);
    void writeString(const std::wstring& text);
    std::wstring shapeSymbol(const ShapeTree& tree, const Shape& shape);
    std::int32_t poolOffset(std::size_t size) const;

    ShapeTreeExtraction& target;
    std::int32_t shapeCounter = 0;
    std::size_t recordCursor = 0;
    std::size_t valueCursor = 0;
    bool hasLocalEdits = false;
    std::unordered_map<double, std::int32_t> numberIndex;
    std::unordered_map<std::wstring, std::int32_t> stringOffsets;
    std::int32_t group1Block = -1;
    std::int32_t emptyGroup5Block = -1;
    std::map<MaterialKey, std::int32_t> materialBlocks;
    std::map<AttrSetKey, std::int32_t> attrSetBlocks;
    std::map<std::pair<std::int32_t, std::wstring>, std::wstring> symbols;
    std::vector<RuleAttribute> ruleAttributes;
};

// Appends each number of path in decimal, each followed by separator.
void appendPath(std::wstring& text, const std::vector<std::uint32_t>& path, wchar_t separator);
