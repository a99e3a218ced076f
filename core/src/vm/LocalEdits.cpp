/*
 * Turns the text keys of local edits into a tree in which keys with the same path share one node.
 * decodeLocalEditKey() brings a key into its full form, cuts off prefix and attribute name, splits
 * the path into tokens and walks down from the root, creating nodes as needed. Parentheses lead
 * into a node's separate subLevel tree. The node reached gets an edit set, and a key that cannot
 * be read gives null.
 */
#include "vm/LocalEdits.h"

#include <cwctype>
#include <limits>

// Reads optional white space, one optional sign and digits, and ignores whatever follows: " -12ab"
// gives -12. No digits, or a value outside 32 bits, gives nothing.
std::optional<std::int32_t> scanLocalEditInt(const std::wstring& token) {
    std::size_t i = 0;
    while (i < token.size() && std::iswspace(static_cast<wint_t>(token[i])))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == L'+' || token[i] == L'-')) {
        negative = token[i] == L'-';
        ++i;
    }
    const std::size_t digitsStart = i;
    // Accumulated as a magnitude bounded by 2^31, so it never overflows.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    while (i < token.size() && token[i] >= L'0' && token[i] <= L'9') {
        magnitude = magnitude * 10 + (token[i] - L'0');
        // Tested after each digit, so the 64-bit magnitude stays far from overflow. The limit
        // depends on the sign: -2147483648 is accepted, 2147483648 is not.
        if (magnitude > limit)
            return std::nullopt;
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<std::wstring> normalizeLocalEditKey(const std::wstring& key, std::size_t lastSemicolon) {
    // Nothing is changed when the path already ends in a parenthesis. The size test also catches
    // npos.
    if (lastSemicolon == 0 || lastSemicolon >= key.size() || key[lastSemicolon - 1] == L')')
        return std::nullopt;
    std::wstring normalized = key;
    // Adds the sub-level a short key leaves out: a path ending in "3;height" becomes
    // "3;(0);height".
    normalized.insert(lastSemicolon + 1, L"(0);");
    return normalized;
}

// Takes the tree apart with a list instead of recursion, so a very deep tree cannot exhaust the
// call stack. Each node is emptied before it dies, which leaves its own destructor nothing to
// descend into.
LocalEditNode::~LocalEditNode() {
    std::vector<std::unique_ptr<LocalEditNode>> doomed = std::move(children);
    if (subLevel)
        doomed.push_back(std::move(subLevel));
    while (!doomed.empty()) {
        std::unique_ptr<LocalEditNode> node = std::move(doomed.back());
        doomed.pop_back();
        for (auto& child : node->children)
            doomed.push_back(std::move(child));
        node->children.clear();
        if (node->subLevel)
            doomed.push_back(std::move(node->subLevel));
    }
}

namespace {

// Finds the child with the same kind and numbers or appends a new one. The reference survives
// later additions, because the vector holds pointers and the nodes do not move.
LocalEditNode& childOf(LocalEditNode& node, std::int32_t kind, std::int32_t first, std::int32_t second) {
    for (const auto& child : node.children)
        if (child->kind == kind && child->first == first && child->second == second)
            return *child;
    auto created = std::make_unique<LocalEditNode>();
    created->kind = kind;
    created->first = first;
    created->second = second;
    node.children.push_back(std::move(created));
    return *node.children.back();
}

// The child for one token (its parentheses removed), or null when the token means nothing.
LocalEditNode* childForToken(LocalEditNode& node, const std::wstring& token) {
    if (const auto n = scanLocalEditInt(token))
        return &childOf(node, LocalEditNode::INDEX, *n, 0);
    if (!token.empty() && token[0] == L'*')
        return &childOf(node, LocalEditNode::ANY, 0, 0);
    if (!token.empty() && token[0] == L'[') {
        // "[2:5]" becomes the range 2 to 5. Exactly one colon is required and both sides need a
        // number, so "[3:]" is refused. The order of the bounds is not checked.
        if (token.size() < 2 || token.back() != L']')
            return nullptr;
        const std::wstring inner = token.substr(1, token.size() - 2);
        const std::size_t colon = inner.find(L':');
        if (colon == std::wstring::npos || inner.find(L':', colon + 1) != std::wstring::npos)
            return nullptr;
        const auto a = scanLocalEditInt(inner.substr(0, colon));
        const auto b = scanLocalEditInt(inner.substr(colon + 1));
        if (!a || !b)
            return nullptr;
        return &childOf(node, LocalEditNode::RANGE, *a, *b);
    }
    return nullptr;
}

std::vector<std::wstring> splitPath(const std::wstring& path) {
    std::vector<std::wstring> tokens;
    if (path.empty())
        return tokens;
    std::size_t start = 0;
    // Runs one step past the end so that the last token is stored too. Empty tokens are kept:
    // "1;;2" gives three, and childForToken() refuses the middle one.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L';' || path[i] == L'.') {
            tokens.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return tokens;
}

} // namespace

LocalEditNode* decodeLocalEditKey(LocalEditNode& root, const std::wstring& key, std::wstring& attributeName) {
    std::size_t p = key.rfind(L';');
    if (p == std::wstring::npos)
        return nullptr;
    std::wstring text = key;
    if (auto normalized = normalizeLocalEditKey(key, p)) {
        text = std::move(*normalized);
        // The inserted text contains a semicolon, so the last one has moved and must be found
        // again.
        p = text.rfind(L';');
    }
    const std::size_t prefixLength = std::char_traits<wchar_t>::length(LOCAL_EDIT_PREFIX);
    if (p < prefixLength)
        return nullptr;
    const std::vector<std::wstring> tokens = splitPath(text.substr(prefixLength, p - prefixLength));
    if (tokens.empty())
        return nullptr;

    LocalEditNode* current = &root;
    LocalEditNode* returnPoint = nullptr;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        std::wstring token = tokens[i];
        if (!token.empty() && token.front() == L'(') {
            if (!current->subLevel)
                current->subLevel = std::make_unique<LocalEditNode>();
            // Remembers the node outside the parentheses. In "3;(1;2);4", 1 and 2 go into the
            // subLevel tree of 3, and 4 becomes an ordinary child of 3 again.
            returnPoint = current;
            current = current->subLevel.get();
            token.erase(0, 1);
        }
        bool closing = false;
        if (!token.empty() && token.back() == L')') {
            token.pop_back();
            // A parenthesis that closes the whole path does not lead back out: for "3;(0)" the
            // edits belong to node 0 inside the sub-level, not to 3.
            closing = i + 1 != tokens.size();
        }
        current = childForToken(*current, token);
        if (current == nullptr)
            return nullptr;
        if (closing) {
            // A closing parenthesis without an open one makes the key invalid.
            if (returnPoint == nullptr)
                return nullptr;
            current = returnPoint;
            returnPoint = nullptr;
        }
    }
    // A key that reaches a node again keeps the edit set already there.
    if (!current->edits)
        current->edits = std::make_unique<LocalEditSet>();
    attributeName = text.substr(p + 1);
    return current;
}
