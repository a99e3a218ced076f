/*
 * Implements the operations that work on several operands at once, plus the text output. An
 * operand's value is not stored beside its tag, so each function here first works out where values
 * lie in the typed stacks, by counting tags or by walking the tags with one cursor per kind. The
 * tags and the three value stacks must change together: the number of tags of a kind equals the
 * size of that kind's stack.
 */
#include "values/OperandStack.h"

#include "util/common/StringUtils.h"
#include "values/CallFrame.h"

#include <iterator>

// Any tag other than int or double counts as a reference. The range must lie within the stack, as
// the tags are read unchecked.
OperandStack::KindCounts OperandStack::countKinds(std::size_t from, std::size_t to) const {
    KindCounts c;
    for (std::size_t i = from; i < to; ++i) {
        if (tags[i] == TAG_INT)
            ++c.ints;
        else if (tags[i] == TAG_DOUBLE)
            ++c.doubles;
        else
            ++c.refs;
    }
    return c;
}

void OperandStack::drop(std::size_t n) {
    // Counted before the tags shrink, because the tags alone tell how many values each typed stack
    // loses. n must not exceed the height. Resizing refs destroys the dropped references and so
    // gives up their shares.
    const KindCounts c = countKinds(tags.size() - n, tags.size());
    tags.resize(tags.size() - n);
    ints.resize(ints.size() - c.ints);
    doubles.resize(doubles.size() - c.doubles);
    refs.resize(refs.size() - c.refs);
}

void OperandStack::pushFrameArguments(const CallFrame& frame) {
    const std::size_t n = static_cast<std::size_t>(frame.argCount);
    const std::size_t base = static_cast<std::size_t>(frame.base);
    const std::size_t locals = static_cast<std::size_t>(frame.localCount);
    if (n == 0 || frame.base < frame.localCount || locals < n || base > tags.size())
        return;
    // The arguments are the first argCount locals. Their values end where the values of the
    // operands above them (the other locals and the frame's working operands) begin.
    const std::size_t first = base - locals;
    // Example: tags int, double, ref, int, double with base 3, three locals and two arguments. The
    // arguments hold one int and one double; one of each kind lies above them. With two ints on
    // the stack, intEnd is 1, and the int copied is ints[0].
    const KindCounts args = countKinds(first, first + n);
    const KindCounts above = countKinds(first + n, tags.size());
    const std::size_t intEnd = ints.size() - above.ints;
    const std::size_t doubleEnd = doubles.size() - above.doubles;
    const std::size_t refEnd = refs.size() - above.refs;

    // Copy by index after reserving: the sources are elements of the vectors that grow.
    tags.reserve(tags.size() + n);
    ints.reserve(ints.size() + args.ints);
    doubles.reserve(doubles.size() + args.doubles);
    refs.reserve(refs.size() + args.refs);
    for (std::size_t i = first; i < first + n; ++i)
        tags.push_back(tags[i]);
    for (std::size_t i = intEnd - args.ints; i < intEnd; ++i)
        ints.push_back(ints[i]);
    for (std::size_t i = doubleEnd - args.doubles; i < doubleEnd; ++i)
        doubles.push_back(doubles[i]);
    for (std::size_t i = refEnd - args.refs; i < refEnd; ++i)
        refs.push_back(refs[i]);
}

void OperandStack::clear() {
    tags.clear();
    ints.clear();
    doubles.clear();
    refs.clear();
}

void OperandStack::dump(std::wostream& os) const {
    os << L"OperandStack (" << tags.size() << L" entries):\n";
    // The cursors start at the ends of the value stacks because the walk runs from the top operand
    // down. References print as addresses.
    std::size_t i = ints.size(), d = doubles.size(), r = refs.size();
    for (std::size_t h = tags.size(); h-- > 0;) {
        if (tags[h] == TAG_INT)
            os << L"\tI\t" << ints[--i] << L"\n";
        else if (tags[h] == TAG_DOUBLE)
            os << L"\tD\t" << doubles[--d] << L"\n";
        else
            os << L"\tA\t" << refs[--r].ptr.get() << L"\n";
    }
}

// Walks from the bottom operand up, each cursor counting the values of its kind used so far. Tags
// int, ref, int with ints 1 and 0 and parameter kind 0 for the reference give "(true, [], false)".
std::wstring formatRuleArguments(const OperandStack& arguments, const std::vector<std::int32_t>& parameterKinds) {
    std::wstring text = L"(";
    std::size_t i = 0, d = 0, r = 0;
    for (std::size_t p = 0; p < arguments.tags.size(); ++p) {
        if (p > 0)
            text += L", ";
        const std::int32_t tag = arguments.tags[p];
        if (tag == OperandStack::TAG_INT) {
            text += arguments.ints[i++] != 0 ? L"true" : L"false";
        } else if (tag == OperandStack::TAG_DOUBLE) {
            util::StringUtils::formatNumber(text, arguments.doubles[d++]);
        } else {
            // Taken even when nothing is printed for it, so later references stay matched to their
            // tags. The parameter kind is looked up by p, the position among all arguments, not by
            // r.
            const vm::TypedRef& ref = arguments.refs[r++];
            if (p >= parameterKinds.size()) {
                text += L"<?>";
            } else if (parameterKinds[p] == -1) {
                // A null (or any other object) in a string parameter prints nothing.
                if (ref.cls == vm::RefClass::String)
                    text += *vm::refAs<const std::wstring>(ref);
            } else if (parameterKinds[p] >= 0 && parameterKinds[p] <= 2) {
                text += L"[]";
            }
        }
    }
    return text + L")";
}

namespace vm {

const char* refClassName(RefClass cls) {
    switch (cls) {
    case RefClass::Null: return "null";
    case RefClass::String: return "string";
    case RefClass::FloatArray: return "FloatArray";
    case RefClass::BoolArray: return "BoolArray";
    case RefClass::StringArray: return "StringArray";
    case RefClass::SplitNode: return "SplitNode";
    case RefClass::Enum: return "enum value";
    case RefClass::PlainBools: return "bool list";
    case RefClass::PlainInts: return "int list";
    case RefClass::PlainDoubles: return "double list";
    case RefClass::PlainStrings: return "string list";
    case RefClass::PlainFloatArrays: return "FloatArray list";
    case RefClass::PlainBoolArrays: return "BoolArray list";
    case RefClass::PlainStringArrays: return "StringArray list";
    }
    // Reached only by a value that matches none of the cases.
    return "unknown";
}

} // namespace vm
