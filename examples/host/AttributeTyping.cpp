/*
 * Turns key=value items from the command line into an attribute map whose names and types come
 * from the rule file's declarations. buildRuleAttributes takes the items in order:
 * findDeclaredAttribute resolves the key, the declared type picks the parser, and the builder
 * receives the value under the full declared name. The small parsers report failure by returning
 * false, and buildRuleAttributes turns that into a UsageError that quotes the text. The first bad
 * item ends the whole build by exception, so a caller gets either a map made from the complete
 * list or nothing.
 */
#include "AttributeTyping.h"

#include "HostOptions.h"
#include "Text.h"

#include "mox/Status.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>

namespace host {

namespace {

// Matches a declared name made of a prefix, "$" and the key. With "Default$height" and "height",
// the last 6 of 14 characters equal the key and index 7 holds the "$". The strict size test comes
// first because it keeps both index computations from wrapping below zero. It also leaves out a
// name equal to the key, which the caller tests on its own.
bool endsWithMember(const std::wstring& name, const std::wstring& key) {
    return name.size() > key.size() && name.compare(name.size() - key.size(), key.size(), key) == 0 &&
           name[name.size() - key.size() - 1] == L'$';
}

std::string typeName(mox::RuleValueType type) {
    switch (type) {
    case mox::RVT_BOOL: return "bool";
    case mox::RVT_FLOAT: return "float";
    case mox::RVT_STRING: return "string";
    case mox::RVT_BOOL_ARRAY: return "bool array";
    case mox::RVT_FLOAT_ARRAY: return "float array";
    case mox::RVT_STRING_ARRAY: return "string array";
    default: return "unsupported type";
    }
}

// Case matters and blanks count, so "True" and " true" are refused. On failure out keeps its old
// value.
bool parseBool(const std::string& text, bool& out) {
    if (text == "true" || text == "false") {
        out = text == "true";
        return true;
    }
    return false;
}

bool parseFloat(const std::string& text, double& out) {
    if (text.empty())
        return false;
    // strtod stops at the first character it cannot use, so the number is whole only if end
    // reaches the end of the text: "5m" and "5 " fail, while " 5" passes because leading blanks
    // are skipped. Infinity passes here and is left to inFloatRange, which gives the more exact
    // message.
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && !std::isnan(out);
}

// Rule attributes hold single-precision floats; the library refuses values beyond their range.
bool inFloatRange(double value) {
    // Infinity fails this test as well, so "inf" and "1e999", which strtod turns into infinity,
    // are refused as out of range.
    return std::fabs(value) <= FLT_MAX;
}

// Cuts at every comma and keeps empty items: "1,2" gives "1" and "2", "a," gives "a" and "". Empty
// text gives no items rather than one empty item, so "key=" stands for an empty array.
std::vector<std::string> splitItems(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty())
        return items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// Lets unique_ptr release the builder through its own destroy() instead of delete, also when a bad
// item throws halfway.
struct BuilderDeleter {
    void operator()(mox::AttributeMapBuilder* b) const { b->destroy(); }
};

} // namespace

// Goes through the whole list before deciding, because an exact name wins over "$" matches
// wherever it stands. The result is the entry handed out by info, not a copy.
const mox::RuleFileInfo::Entry& findDeclaredAttribute(const mox::RuleFileInfo& info, const std::string& key) {
    const std::wstring wideKey = widen(key);
    const mox::RuleFileInfo::Entry* exact = nullptr;
    std::vector<const mox::RuleFileInfo::Entry*> members;
    for (std::size_t i = 0; i < info.getAttributeCount(); ++i) {
        const mox::RuleFileInfo::Entry* entry = info.getAttribute(i);
        const std::wstring name = entry->getName();
        if (name == wideKey)
            exact = entry;
        else if (endsWithMember(name, wideKey))
            members.push_back(entry);
    }
    if (exact != nullptr)
        return *exact;
    if (members.size() == 1)
        return *members.front();
    if (members.empty())
        throw UsageError("--attr: the rule file declares no attribute '" + key + "'");
    std::string names;
    for (const auto* m : members)
        names += (names.empty() ? "" : ", ") + narrow(m->getName());
    // Lists the full declared names, each of which can be given as the key to get the exact match.
    throw UsageError("--attr: '" + key + "' is ambiguous (" + names + ")");
}

const mox::AttributeMap* buildRuleAttributes(const mox::RuleFileInfo& info,
                                             const std::vector<std::pair<std::string, std::string>>& items) {
    std::unique_ptr<mox::AttributeMapBuilder, BuilderDeleter> builder(mox::AttributeMapBuilder::create());
    for (const auto& [key, text] : items) {
        const mox::RuleFileInfo::Entry& entry = findDeclaredAttribute(info, key);
        const std::wstring name = entry.getName();
        const mox::RuleValueType type = entry.getReturnType();
        // The lambda returns the exception, so the throw stays visible at the place of use. text
        // is a structured binding, which C++17 does not let a lambda capture by default, hence the
        // explicit reference capture.
        auto refuse = [&, &text = text]() -> UsageError {
            return UsageError("--attr: '" + text + "' is no valid " + typeName(type) + " value for attribute '" +
                              narrow(name) + "'");
        };
        // Takes the single item, so for an array the message names the number that is too large,
        // whereas refuse quotes the complete text.
        auto outOfRange = [&](const std::string& item) -> UsageError {
            return UsageError("--attr: '" + item + "' is beyond the float range (+-3.4e38) of attribute '" +
                              narrow(name) + "'");
        };
        mox::Status status = mox::STATUS_OK;
        switch (type) {
        case mox::RVT_BOOL: {
            bool value = false;
            if (!parseBool(text, value))
                throw refuse();
            status = builder->setBool(name.c_str(), value);
            break;
        }
        case mox::RVT_FLOAT: {
            double value = 0.0;
            if (!parseFloat(text, value))
                throw refuse();
            if (!inFloatRange(value))
                throw outOfRange(text);
            status = builder->setFloat(name.c_str(), value);
            break;
        }
        // Any text is a valid string, the empty one included, so this case has nothing to refuse.
        case mox::RVT_STRING: status = builder->setString(name.c_str(), widen(text).c_str()); break;
        case mox::RVT_BOOL_ARRAY: {
            const std::vector<std::string> parts = splitItems(text);
            // A plain array because std::vector<bool> packs its values and can give neither a
            // bool& to parseBool nor a bool* to the builder. The extra element keeps the array
            // non-empty for an empty list and is not part of the count passed on.
            std::unique_ptr<bool[]> values(new bool[parts.size() + 1]);
            for (std::size_t i = 0; i < parts.size(); ++i)
                if (!parseBool(parts[i], values[i]))
                    throw refuse();
            status = builder->setBoolArray(name.c_str(), values.get(), parts.size());
            break;
        }
        case mox::RVT_FLOAT_ARRAY: {
            const std::vector<std::string> parts = splitItems(text);
            std::vector<double> values(parts.size());
            for (std::size_t i = 0; i < parts.size(); ++i)
                if (!parseFloat(parts[i], values[i]))
                    throw refuse();
                else if (!inFloatRange(values[i]))
                    throw outOfRange(parts[i]);
            status = builder->setFloatArray(name.c_str(), values.data(), values.size());
            break;
        }
        case mox::RVT_STRING_ARRAY: {
            // The builder wants raw pointers, so the wide strings must stay in place until the
            // call. A deque does not move its elements when it grows at the end; a vector would,
            // and pointers into short strings would dangle.
            std::deque<std::wstring> owned;
            std::vector<const wchar_t*> values;
            for (const std::string& part : splitItems(text))
                values.push_back(owned.emplace_back(widen(part)).c_str());
            status = builder->setStringArray(name.c_str(), values.data(), values.size());
            break;
        }
        default: throw UsageError("--attr: attribute '" + narrow(name) + "' has a type the host cannot set");
        }
        // Checked once for every type, after the switch, so a new case only has to store its
        // result in status.
        if (status != mox::STATUS_OK)
            throw UsageError("--attr: attribute '" + narrow(name) + "' not set: " + mox::getStatusDescription(status));
    }
    return builder->createAttributeMap();
}

} // namespace host
