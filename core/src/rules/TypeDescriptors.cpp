/*
 * Decoding turns the type texts of a rule file into RuleValueType codes, one type at a time. Each
 * decode returns the position after its type, and countDescriptorParameters() feeds that position
 * back in to walk a parameter list. Malformed text ends in the exception thrown by fail().
 */
#include "rules/TypeDescriptors.h"

#include "moxx/StatusException.h"

namespace {

[[noreturn]] void fail(const std::string& descriptor) {
    throw moxx::StatusException(mox::STATUS_LBC_ERROR, "decodeType() failed, desc was " + descriptor);
}

// Tests the part of text before end, so a class name is matched without its ";". A suffix longer
// than that part gives false before the subtraction could wrap.
bool endsWith(const std::string& text, std::size_t end, const char* suffix) {
    const std::string s(suffix);
    return end >= s.size() && text.compare(end - s.size(), s.size(), s) == 0;
}

} // namespace

std::size_t decodeType(const std::string& d, std::size_t p, RuleValueType* out, bool inArray) {
    // Brackets set a flag and are not counted, so "[[D" decodes like "[D".
    while (p < d.size() && d[p] == '[') {
        inArray = true;
        ++p;
    }
    if (p >= d.size())
        fail(d);
    RuleValueType type;
    std::size_t next = p + 1;
    switch (d[p]) {
    case 'B':
    case 'C':
    case 'F':
    case 'J':
    // These primitives have no rule value type, but still decode as unknown so that a walk can
    // step over them.
    case 'S': type = mox::RVT_UNKNOWN; break;
    case 'D': type = inArray ? mox::RVT_FLOAT_ARRAY : mox::RVT_FLOAT; break;
    case 'I': type = inArray ? mox::RVT_UNKNOWN : mox::RVT_INT; break;
    case 'V': type = inArray ? mox::RVT_UNKNOWN : mox::RVT_VOID; break;
    case 'Z': type = inArray ? mox::RVT_BOOL_ARRAY : mox::RVT_BOOL; break;
    case 'L': {
        const std::size_t e = d.find(';', p);
        if (e == std::string::npos)
            fail(d);
        // The suffix alone decides, so the package is ignored. Names ending in "StringArray" do
        // not end in "String" and reach their own branch.
        if (endsWith(d, e, "String"))
            type = inArray ? mox::RVT_STRING_ARRAY : mox::RVT_STRING;
        else if (endsWith(d, e, "FloatArray"))
            type = mox::RVT_FLOAT_ARRAY;
        else if (endsWith(d, e, "BoolArray"))
            type = mox::RVT_BOOL_ARRAY;
        else if (endsWith(d, e, "StringArray"))
            type = mox::RVT_STRING_ARRAY;
        else
            type = mox::RVT_UNKNOWN;
        next = e + 1;
        break;
    }
    default: fail(d);
    }
    if (out != nullptr)
        *out = type;
    return next;
}

int countDescriptorParameters(const std::string& d, std::vector<RuleValueType>* types) {
    const std::size_t open = d.find('(');
    const std::size_t close = d.find(')');
    // Without "(" the parameters start at 0; without ")" the result is decoded at 0.
    const std::size_t start = open == std::string::npos ? 0 : open + 1;
    const std::size_t resultAt = close == std::string::npos ? 0 : close + 1;
    RuleValueType type = mox::RVT_UNKNOWN;
    // The result is decoded first because it leads the list: "(D[Z)V" gives void, float, bool
    // array and returns 2. A malformed result throws before types is touched.
    decodeType(d, resultAt, &type);
    if (types != nullptr)
        types->assign(1, type);
    int count = 0;
    if (close == std::string::npos)
        return 0;
    for (std::size_t p = start; p < close; ++count) {
        p = decodeType(d, p, &type);
        if (types != nullptr)
            types->push_back(type);
    }
    return count;
}
