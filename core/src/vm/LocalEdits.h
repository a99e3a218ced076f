#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The attribute values that local edits write at one place of the derivation, each list in the
// order its keys arrived.
struct LocalEditSet {
    std::vector<std::pair<std::wstring, double>> floats;
    std::vector<std::pair<std::wstring, bool>> bools;
    std::vector<std::pair<std::wstring, std::wstring>> strings;
};

// One token of a decoded local-edit path. The main level follows the shape tree (0 for the root
// shape, then child positions); the level a "(" opens follows the split and repeat tracker's
// node tree of that shape's run.
struct LocalEditNode {
    static constexpr std::int32_t ANY = 0;   // "*"
    static constexpr std::int32_t RANGE = 1; // "[a:b]"
    static constexpr std::int32_t INDEX = 2; // "n"

    std::int32_t kind = ANY;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::unique_ptr<LocalEditSet> edits;
    // At most one child per distinct (kind, first, second), in creation order.
    std::vector<std::unique_ptr<LocalEditNode>> children;
    std::unique_ptr<LocalEditNode> subLevel;

    LocalEditNode() = default;
    LocalEditNode(const LocalEditNode&) = delete;
    LocalEditNode& operator=(const LocalEditNode&) = delete;
    // A host key of a million path tokens makes a chain as deep: it is freed node by node, not
    // by nested destructors.
    ~LocalEditNode();

    // True when some node of the tree carries edits or children (the root of a context without
    // local edits has neither).
    bool empty() const { return !edits && children.empty() && !subLevel; }
};

inline constexpr const wchar_t* LOCAL_EDIT_PREFIX = L"/shapeTree/localEdits/";

// A path that does not end in ")" ends in "(0)": the key with "(0);" inserted after the ";" at
// lastSemicolon, or none when that position is 0, at or past the end, or follows ")".
std::optional<std::wstring> normalizeLocalEditKey(const std::wstring& key, std::size_t lastSemicolon);

// The node at which the key's path ends (its edit set created when missing), with the attribute
// name after the last ";" in attributeName; null when the key does not decode. Nodes made for
// the tokens before a failing one stay in the tree. The key starts with LOCAL_EDIT_PREFIX.
LocalEditNode* decodeLocalEditKey(LocalEditNode& root, const std::wstring& key, std::wstring& attributeName);

// "%d" on a token: optional white space and sign, then leading digits, the rest ignored. Unlike
// the C scan, a number outside int32 does not read.
std::optional<std::int32_t> scanLocalEditInt(const std::wstring& token);
