/*
 * Flattens a shape tree into the target's flat arrays in two passes. prepare walks the tree to
 * count shapes, distinct materials and distinct attribute sets, and sizes the catalogue, record
 * and pair arrays from these counts; extract then walks depth-first and fills records and pairs
 * through two cursors that move forward only. The tree must not change between the passes, or the
 * counts no longer match. Records point to blocks of pairs, and most pairs point into pools that
 * grow as texts and numbers are met. Blocks that several shapes can share are remembered and
 * written once.
 */
#include "generate/ShapeTreeExtractor.h"

#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/ShapeTree.h"
#include "rules/LBC.h"
#include "shape/BuiltinAttributeKeys.h"
#include "shape/Shape.h"
#include "values/AttributeStore.h"
#include "values/OperandStack.h"
#include "values/RuleAttributeTable.h"
#include "vm/DerivationContext.h"
#include "vm/SRTracker.h"
#include "vm/ShapePlacement.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr std::uint64_t INT32_LIMIT = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

// Catalogue groups.
constexpr std::int32_t GROUP_COUNT = 6;
// Pairs one material block takes: writeMaterialBlock writes one per entry of
// materialAttributeKeys, so the two sizes must agree. A larger key list would make writePair run
// past the sized array and throw.
constexpr std::size_t MATERIAL_PAIRS = 83;
// Pairs of the group 3 block, which is written anew for each shape; must equal the size of
// shapeAttributeKeys.
constexpr std::size_t SHAPE_PAIRS = 23;
// Three pairs of (1, -1) and three texts, or (0, 0) in their place; both forms of the group 5
// block have this length.
constexpr std::size_t GROUP5_PAIRS = 6;

// Takes the value as 64-bit unsigned so that sums are compared before they are narrowed:
// 2147483647 passes, 2147483648 throws.
std::int32_t toInt32(std::uint64_t value, const char* what) {
    if (value > INT32_LIMIT)
        throw std::length_error(std::string("extracting shapetree: ") + what + " exceeds the int32 range");
    return static_cast<std::int32_t>(value);
}

// The catalogue's type code of an attribute-store type code, -1 for none of the six.
std::int32_t catalogueType(std::int32_t storeCode) {
    switch (storeCode) {
    case ATTR_BOOL: return AKT_BOOL;
    case ATTR_FLOAT: return AKT_FLOAT;
    case ATTR_STRING: return AKT_STRING;
    case ATTR_BOOLARRAY: return AKT_BOOL_ARRAY;
    case ATTR_FLOATARRAY: return AKT_FLOAT_ARRAY;
    case ATTR_STRINGARRAY: return AKT_STRING_ARRAY;
    default: return -1;
    }
}

// Separators stand between the numbers only: {1, 2, 5} with '.' gives "1.2.5", and an empty path
// gives an empty text.
std::wstring joinPath(const std::vector<std::int32_t>& path, wchar_t separator) {
    std::wstring text;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0)
            text += separator;
        text += std::to_wstring(path[i]);
    }
    return text;
}

} // namespace

// One level of the explicit depth-first stack.
struct ShapeTreeExtractor::Frame {
    const Shape* shape = nullptr;
    std::size_t nextChild = 0;
    // Given when the shape is first reached, so parents have lower numbers than their children;
    // also the shape's index in shapeRecordOffsets.
    std::int32_t number = 0;
    std::int32_t parentNumber = -1;
    std::vector<std::int32_t> childNumbers;
    // Like the two maps below, a total over the whole subtree, complete once the last child has
    // been popped.
    std::uint64_t leafCount = 0;
    // Per attribute name, how many local edit nodes of the subtree wrote it; bangKeys counts those
    // that read it.
    std::map<std::wstring, std::uint64_t> plainKeys;
    std::map<std::wstring, std::uint64_t> bangKeys;
};

// Keeps a reference, so the target must outlive the extractor. Nothing is written here, which
// leaves a rejected target as it was.
ShapeTreeExtractor::ShapeTreeExtractor(ShapeTreeExtraction& target) : target(target) {
    if (!target.attributeCatalogue.empty() || !target.shapeRecordOffsets.empty() || !target.shapeRecords.empty() ||
        !target.valuePairs.empty() || !target.stringArrayElements.empty() || !target.numbers.empty() ||
        !target.characters.empty() || !target.boolArrayElements.empty())
        throw std::invalid_argument("extracting shapetree: the target's arrays must be empty");
}

// Does nothing once numbers has entries, so 0.0 stays at index 0 and 1.0 at index 1 whichever
// caller comes first.
void ShapeTreeExtractor::seedNumbers() {
    if (!target.numbers.empty())
        return;
    target.numbers.push_back(0.0);
    target.numbers.push_back(1.0);
    numberIndex.emplace(0.0, 0);
    numberIndex.emplace(1.0, 1);
}

ShapeTreeExtractor::~ShapeTreeExtractor() = default;

ShapeTreeExtractor::MaterialKey ShapeTreeExtractor::materialKey(const Shape& shape) {
    // Value sets are interned, so equal materials have equal addresses.
    return {&shape.material.ownValues(), &shape.material.fallbackValues()};
}

// Compares index lists, not values: sets with different indices get separate blocks even where
// their values agree. A shape without a set gives six empty lists, the same key as a set that
// holds no indices, so the two share a block.
ShapeTreeExtractor::AttrSetKey ShapeTreeExtractor::attrSetKey(const Shape& shape) {
    const auto& set = shape.attrIndexSet;
    if (set == nullptr)
        return {};
    return {set->bools, set->floats, set->strings, set->boolArrays, set->floatArrays, set->stringArrays};
}

std::int32_t ShapeTreeExtractor::poolOffset(std::size_t size) const {
    return toInt32(size, "a pool");
}

std::int32_t ShapeTreeExtractor::internNumber(double value) {
    seedNumbers();
    // NaN is unequal to itself, so a map entry for it could never be found again; it is appended
    // without one.
    if (std::isnan(value)) {
        const std::int32_t at = poolOffset(target.numbers.size());
        target.numbers.push_back(value);
        return at;
    }
    if (value == 0.0)
        value = 0.0; // -0 folds into +0
    const auto found = numberIndex.find(value);
    if (found != numberIndex.end())
        return found->second;
    const std::int32_t at = poolOffset(target.numbers.size());
    target.numbers.push_back(value);
    numberIndex.emplace(value, at);
    return at;
}

// The pool stores no terminator or length, so whoever keeps the offset must keep the text's length
// beside it. Offset 0 for the empty text may also be where another text starts; the length of 0
// tells them apart.
std::int32_t ShapeTreeExtractor::internString(const std::wstring& text) {
    if (text.empty())
        return 0;
    const auto found = stringOffsets.find(text);
    if (found != stringOffsets.end())
        return found->second;
    const std::int32_t at = poolOffset(target.characters.size());
    // Checks the end of the text as well as its start, before the pool grows.
    toInt32(target.characters.size() + text.size(), "the character pool");
    target.characters.insert(target.characters.end(), text.begin(), text.end());
    stringOffsets.emplace(text, at);
    return at;
}

void ShapeTreeExtractor::prepare(const ShapeTree& tree) {
    if (tree.root == nullptr || tree.derivationContext == nullptr)
        throw std::invalid_argument("extracting shapetree: the tree has no root");
    const DerivationContext& context = *tree.derivationContext;

    // Count shapes, distinct materials and distinct attribute sets, with the keys writing uses.
    std::uint64_t n = 0;
    std::map<MaterialKey, int> materials;
    std::map<AttrSetKey, int> attrSets;
    std::vector<const Shape*> pending{tree.root};
    // The visiting order differs from extract's, which is harmless because only the count and the
    // two sets of keys are used. With a root present, n is at least 1, so 10 * n - 1 below cannot
    // wrap.
    while (!pending.empty()) {
        const Shape* shape = pending.back();
        pending.pop_back();
        ++n;
        materials.emplace(materialKey(*shape), 0);
        attrSets.emplace(attrSetKey(*shape), 0);
        for (const Shape* child : shape->children)
            pending.push_back(child);
    }
    hasLocalEdits = !tree.localEdits.entries.empty();

    // The rule attributes of group 4, each with a value type, before anything is written.
    std::vector<std::wstring> names;
    {
        // The names are copied out, so the lock is held for this one call and not for the loop
        // below.
        const auto shared = context.attributeStore.lockShared();
        context.attributeStore.getAttributeTable().collectNames(names);
    }
    ruleAttributes.clear();
    for (const std::wstring& name : names) {
        // A name the rules give no type code is left out; without an LBC group 4 is empty and its
        // blocks have no pairs.
        if (context.lbc == nullptr || context.lbc->getAttributeTypeCode(name) == 0)
            continue;
        const std::int32_t code = context.attributeStore.getAttributeTable().getTypeCodeShared(name);
        if (catalogueType(code) < 0)
            throw std::runtime_error("extracting shapetree attributes: unexpected type!");
        ruleAttributes.push_back({name, code});
    }

    const std::uint64_t a = ruleAttributes.size();
    const std::uint64_t h = materials.size();
    const std::uint64_t s = attrSets.size();
    // Without local edits all shapes share one group 5 block; with them each shape gets its own,
    // since its coverage text depends on its subtree.
    const std::uint64_t m = hasLocalEdits ? n : 1;
    const std::uint64_t d = internalShapeAttributeKeys.size() + initialShapeAttributeKeys.size() +
                            materialAttributeKeys.size() + shapeAttributeKeys.size() + a + reservedAttributeKeys.size();
    // Every term stays far below 2^64 for counts that fit in memory; the sums are checked once.
    const std::uint64_t pairs = MATERIAL_PAIRS * h + 2 * n + GROUP5_PAIRS * m + a * s + 8 + SHAPE_PAIRS * n;
    toInt32(n, "the shape count");
    toInt32(5 * d + 1, "the attribute catalogue");
    // A record takes nine integers plus one per child, and each shape but the root is a child
    // once: 9n + (n - 1).
    toInt32(10 * n - 1, "the shape records");
    toInt32(2 * pairs, "the value pairs");

    // Checked: from here on the target is written.
    seedNumbers();
    target.shapeRecordOffsets.assign(n, -1);
    target.attributeCatalogue.assign(5 * d + 1, -1);
    target.attributeCatalogue[0] = static_cast<std::int32_t>(d);
    std::size_t entry = 1;
    // Five integers per attribute. The last is the distance of its pair from the start of its
    // group's block, counted in integers: position 3 gives 6, so in a block at 100 the pair lies
    // at 106 and 107. The write functions must therefore go through the keys in the order used
    // here.
    auto catalogue = [&](const std::wstring& name, std::int32_t type, std::int32_t group, std::int32_t position) {
        target.attributeCatalogue[entry++] = static_cast<std::int32_t>(name.size());
        target.attributeCatalogue[entry++] = internString(name);
        target.attributeCatalogue[entry++] = type;
        target.attributeCatalogue[entry++] = group;
        target.attributeCatalogue[entry++] = 2 * position;
    };
    auto builtinGroup = [&](const auto& keys, std::int32_t group) {
        std::int32_t position = 0;
        for (const auto& key : keys)
            catalogue(key.name, key.type, group, position++);
    };
    builtinGroup(internalShapeAttributeKeys, 0);
    builtinGroup(initialShapeAttributeKeys, 1);
    builtinGroup(materialAttributeKeys, 2);
    builtinGroup(shapeAttributeKeys, 3);
    std::int32_t position = 0;
    for (const RuleAttribute& attribute : ruleAttributes)
        catalogue(attribute.name, catalogueType(attribute.typeCode), 4, position++);
    builtinGroup(reservedAttributeKeys, 5);
    static_assert(GROUP_COUNT == 6, "six catalogue groups");

    target.shapeRecords.assign(10 * n - 1, 0);
    target.valuePairs.assign(2 * pairs, 1);
}

// For texts, numbers and arrays, where is a pool offset; a bool is stored in where itself as 0 or
// 1. The check catches a block that writes more pairs than prepare counted.
void ShapeTreeExtractor::writePair(std::int32_t count, std::int32_t where) {
    if (valueCursor + 2 > target.valuePairs.size())
        throw std::logic_error("extracting shapetree: value pairs overrun");
    target.valuePairs[valueCursor++] = count;
    target.valuePairs[valueCursor++] = where;
}

void ShapeTreeExtractor::writeString(const std::wstring& text) {
    const std::int32_t length = toInt32(text.size(), "a string");
    writePair(length, internString(text));
}

std::wstring ShapeTreeExtractor::shapeSymbol(const ShapeTree& tree, const Shape& shape) {
    const LBC* lbc = tree.derivationContext->lbc.get();
    // Shapes without a rule, or a tree without an LBC, all get the same symbol.
    if (lbc == nullptr || shape.ruleIndex <= 0)
        return L"()";
    const LBC::RuleMethod* method = ruleMethodOf(*lbc, shape.ruleIndex);
    const std::wstring arguments =
        method != nullptr ? formatRuleArguments(shape.ruleArguments.toStack(), method->localElementKinds) : L"()";
    // The arguments are formatted for each shape, as they are part of the key; the cache saves
    // looking up the rule's name and parameters again.
    auto key = std::make_pair(shape.ruleIndex, arguments);
    auto found = symbols.find(key);
    if (found != symbols.end())
        return found->second;
    std::wstring symbol = ShapeUtilsValues::getRuleName(*lbc, shape.ruleIndex) + arguments +
                          ShapeUtilsValues::getRuleParameters(*lbc, shape.ruleIndex);
    symbols.emplace(std::move(key), symbol);
    return symbol;
}

// Written once, from whichever shape is finished first, and then used by all records; the
// attributes in this group must therefore be the same for the whole tree.
std::int32_t ShapeTreeExtractor::writeGroup1Block(const ShapeImpl& view) {
    if (group1Block >= 0)
        return group1Block;
    // This cast and those for the other blocks cannot overflow: prepare has checked the full
    // length of the pairs against int32.
    group1Block = static_cast<std::int32_t>(valueCursor);
    for (const auto& key : initialShapeAttributeKeys) {
        if (key.type == AKT_FLOAT)
            writePair(1, internNumber(view.getFloat(key.name)));
        else
            writeString(view.getString(key.name));
    }
    return group1Block;
}

// The block holds what the first shape with this key returned; later shapes with the same two
// value sets reuse its offset.
std::int32_t ShapeTreeExtractor::writeMaterialBlock(const ShapeImpl& view) {
    const MaterialKey key = materialKey(view.getCoreShape());
    const auto found = materialBlocks.find(key);
    if (found != materialBlocks.end())
        return found->second;
    const auto block = static_cast<std::int32_t>(valueCursor);
    for (const auto& attribute : materialAttributeKeys) {
        if (attribute.type == AKT_FLOAT)
            writePair(1, internNumber(view.getFloat(attribute.name)));
        else
            writeString(view.getString(attribute.name));
    }
    materialBlocks.emplace(key, block);
    return block;
}

std::int32_t ShapeTreeExtractor::writeGroup3Block(const ShapeImpl& view) {
    const auto block = static_cast<std::int32_t>(valueCursor);
    for (const auto& attribute : shapeAttributeKeys) {
        if (attribute.type == AKT_BOOL)
            writePair(1, view.getBool(attribute.name) ? 1 : 0);
        else if (attribute.type == AKT_FLOAT)
            writePair(1, internNumber(view.getFloat(attribute.name)));
        else
            writeString(view.getString(attribute.name));
    }
    return block;
}

// Shared by shapes with equal index lists. With no rule attributes nothing is written, and the
// offset returned is just the current end of the written pairs.
std::int32_t ShapeTreeExtractor::writeGroup4Block(const ShapeImpl& view) {
    const AttrSetKey key = attrSetKey(view.getCoreShape());
    const auto found = attrSetBlocks.find(key);
    if (found != attrSetBlocks.end())
        return found->second;
    const auto block = static_cast<std::int32_t>(valueCursor);
    for (const RuleAttribute& attribute : ruleAttributes) {
        const std::wstring& name = attribute.name;
        switch (attribute.typeCode) {
        case ATTR_BOOL: writePair(1, view.getBool(name) ? 1 : 0); break;
        case ATTR_FLOAT: writePair(1, internNumber(view.getFloat(name))); break;
        case ATTR_STRING: writeString(view.getString(name)); break;
        case ATTR_BOOLARRAY: {
            // Array elements go into their pool side by side, since a pair can name just a start
            // and a count. Equal arrays of different blocks are not merged.
            const auto& values = view.getBoolArray(name);
            const std::int32_t at = poolOffset(target.boolArrayElements.size());
            toInt32(target.boolArrayElements.size() + values.size(), "the bool pool");
            for (const std::uint8_t v : values)
                target.boolArrayElements.push_back(v != 0 ? 1 : 0);
            writePair(static_cast<std::int32_t>(values.size()), at);
            break;
        }
        case ATTR_FLOATARRAY: {
            const auto& values = view.getFloatArray(name);
            const std::int32_t at = poolOffset(target.numbers.size());
            toInt32(target.numbers.size() + values.size(), "the number pool");
            // Bypasses internNumber, which would scatter repeated values over older indices and
            // break up the run. The index is left unchanged, so these entries are not reused for
            // single numbers.
            target.numbers.insert(target.numbers.end(), values.begin(), values.end());
            writePair(static_cast<std::int32_t>(values.size()), at);
            break;
        }
        // Only string arrays get here, as prepare rejects type codes outside the six. Two integers
        // go in per text, but the pair counts texts: new texts "ab" and "c" with the character
        // pool at 40 add 2, 40, 1, 42 and give a count of 2.
        default: {
            const auto& values = view.getStringArray(name);
            const std::int32_t at = poolOffset(target.stringArrayElements.size());
            toInt32(target.stringArrayElements.size() + 2 * values.size(), "the string-array pool");
            for (const std::wstring& text : values) {
                const std::int32_t length = toInt32(text.size(), "a string");
                const std::int32_t offset = internString(text);
                target.stringArrayElements.push_back(length);
                target.stringArrayElements.push_back(offset);
            }
            writePair(static_cast<std::int32_t>(values.size()), at);
            break;
        }
        }
    }
    attrSetBlocks.emplace(key, block);
    return block;
}

// Needs the frame's subtree totals, so it must run after all children are folded in.
std::int32_t ShapeTreeExtractor::writeGroup5Block(const ShapeTree& tree, const Frame& frame) {
    if (!hasLocalEdits) {
        if (emptyGroup5Block >= 0)
            return emptyGroup5Block;
        emptyGroup5Block = static_cast<std::int32_t>(valueCursor);
        for (int i = 0; i < 3; ++i)
            writePair(1, -1);
        for (int i = 0; i < 3; ++i)
            writePair(0, 0);
        return emptyGroup5Block;
    }
    const auto block = static_cast<std::int32_t>(valueCursor);
    for (int i = 0; i < 3; ++i)
        writePair(1, -1);
    const ShapeTree::SRDataPtr* data = tree.localEdits.find(frame.shape);
    if (data != nullptr && *data != nullptr) {
        std::wstring usage;
        // A node with path {1, 2} that wrote a and read b adds "1.2:a;!b;|".
        for (const SRDataNode& node : (*data)->nodes) {
            usage += joinPath(node.path, L'.') + L":";
            for (const auto& name : node.written)
                usage += *name + L";";
            for (const auto& name : node.read)
                usage += L"!" + *name + L";";
            usage += L"|";
        }
        std::wstring paths;
        for (const auto& path : (*data)->successorPaths)
            paths += joinPath(path, L'.') + L"|";
        writeString(usage);
        writeString(paths);
    } else {
        writePair(0, 0);
        writePair(0, 0);
    }
    // Three leaves, a written in two nodes and b read in one give "3|a:2|!b:1|". The maps are
    // sorted, so names come out in a fixed order.
    std::wstring coverage = std::to_wstring(frame.leafCount) + L"|";
    for (const auto& [key, count] : frame.plainKeys)
        if (count != 0)
            coverage += key + L":" + std::to_wstring(count) + L"|";
    for (const auto& [key, count] : frame.bangKeys)
        if (count != 0)
            coverage += L"!" + key + L":" + std::to_wstring(count) + L"|";
    writeString(coverage);
    return block;
}

// Layout: parent number, id, child count, offsets of the blocks of groups 0 to 5, child numbers. A
// root with two leaves gives leaf records at 0 and 9 and the root's at 18 with 11 integers, 29 in
// all, and shapeRecordOffsets {18, 0, 9}.
void ShapeTreeExtractor::writeRecord(const ShapeTree& tree, Frame& frame) {
    const Shape& shape = *frame.shape;
    const ShapeImpl view(&shape, tree.derivationContext, nullptr);
    target.shapeRecordOffsets[static_cast<std::size_t>(frame.number)] = static_cast<std::int32_t>(recordCursor);
    auto record = [&](std::int32_t value) {
        if (recordCursor >= target.shapeRecords.size())
            throw std::logic_error("extracting shapetree: shape records overrun");
        target.shapeRecords[recordCursor++] = value;
    };
    record(frame.parentNumber);
    record(shape.id);
    record(static_cast<std::int32_t>(frame.childNumbers.size()));
    // Taken before the symbol is written, so it points to this shape's group 0 block of two pairs.
    record(static_cast<std::int32_t>(valueCursor));

    // Group 0: symbol and bounding box.
    writeString(shapeSymbol(tree, shape));
    const ShapePlacement placement = placementOf(shape, *tree.derivationContext);
    std::vector<double> box;
    ShapeUtilsValues::getBoundingBoxWorld(placement, box);
    if (target.origin != nullptr)
        for (int i = 0; i < 6; ++i)
            box[i] -= target.origin[i % 3];
    const std::int32_t boxAt = poolOffset(target.numbers.size());
    toInt32(target.numbers.size() + 6, "the number pool");
    target.numbers.insert(target.numbers.end(), box.begin(), box.end());
    writePair(6, boxAt);

    record(writeGroup1Block(view));
    record(writeMaterialBlock(view));
    record(writeGroup3Block(view));
    record(writeGroup4Block(view));
    record(writeGroup5Block(tree, frame));
    for (const std::int32_t child : frame.childNumbers)
        record(child);
}

// Numbers shapes on the way down and writes records on the way up, because a record needs its
// children's numbers and subtree totals. The stack is explicit, so a deep tree does not use up the
// call stack.
void ShapeTreeExtractor::extract(const ShapeTree& tree) {
    std::vector<Frame> stack;
    stack.reserve(tree.getDepthCount() + 1);
    Frame root;
    root.shape = tree.root;
    root.number = shapeCounter++;
    stack.push_back(std::move(root));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.nextChild < top.shape->children.size()) {
            Frame child;
            child.shape = top.shape->children[top.nextChild++];
            child.number = shapeCounter++;
            child.parentNumber = top.number;
            top.childNumbers.push_back(child.number);
            // May move the frames, so top must not be used after this.
            stack.push_back(std::move(child));
            continue;
        }
        // The maps already hold the children's counts; the shape's own nodes are added before its
        // record is written.
        const ShapeTree::SRDataPtr* data = tree.localEdits.find(top.shape);
        if (data != nullptr && *data != nullptr)
            for (const SRDataNode& node : (*data)->nodes) {
                for (const auto& name : node.written)
                    ++top.plainKeys[*name];
                for (const auto& name : node.read)
                    ++top.bangKeys[*name];
            }
        if (top.shape->children.empty())
            top.leafCount = 1;
        writeRecord(tree, top);
        // Moved out first, because popping destroys the frame whose totals the parent still needs.
        Frame done = std::move(stack.back());
        stack.pop_back();
        if (!stack.empty()) {
            Frame& parent = stack.back();
            parent.leafCount += done.leafCount;
            for (const auto& [key, count] : done.plainKeys)
                parent.plainKeys[key] += count;
            for (const auto& [key, count] : done.bangKeys)
                parent.bangKeys[key] += count;
        }
    }
}

// Unlike joinPath it also ends with the separator: {1, 2} with '.' appends "1.2.".
void appendPath(std::wstring& text, const std::vector<std::uint32_t>& path, wchar_t separator) {
    for (const std::uint32_t number : path) {
        text += std::to_wstring(number);
        text += separator;
    }
}
