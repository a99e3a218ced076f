/*
 * Gathers typed attributes from the parser's callbacks into records and later replays them onto a
 * geometry builder. parseElement admits one profile; elementBegin, textData and elementEnd then
 * share the element stack, the two flags and the last record. Values stay text until
 * applyExtraAttributes converts them, so a bad number surfaces there and not during parsing. That
 * method leaves the records unchanged, so it can run for more than one builder once parsing is
 * done.
 */
#include "collada/ExtraDataCallbackHandler.h"

#include "moxx/GeometryBuilder.h"
#include "moxx/StringEnum.h"
#include "util/common/StringUtils.h"

#include <boost/lexical_cast.hpp>

#include <cstdint>
#include <cstring>

namespace collada {

namespace {

const char* const PROFILE = "Townforge";

// One value sets a single attribute, more set an array, each value converted alike.
template <class Value, class Convert, class Single, class Array>
void setAttribute(const std::vector<std::string>& texts, Convert convert, Single single, Array array) {
    // The texts "7" alone become setInt(key, 7), while "7" and "8" become setIntArray(key, {7,
    // 8}). An empty list would take the array path, so the caller skips such records first.
    if (texts.size() == 1) {
        single(convert(texts.front()));
        return;
    }
    std::vector<Value> values;
    values.reserve(texts.size());
    for (const std::string& text : texts)
        values.push_back(convert(text));
    array(values);
}

} // namespace

bool ExtraDataCallbackHandler::parseElement(const COLLADASaxFWL::ParserChar* profileName,
                                            const COLLADASaxFWL::StringHash&, const COLLADAFW::UniqueId&,
                                            COLLADAFW::Object*) {
    return profileName && std::strcmp(profileName, PROFILE) == 0;
}

bool ExtraDataCallbackHandler::elementBegin(const COLLADASaxFWL::ParserChar* elementName,
                                            const GeneratedSaxParser::xmlChar** attributes) {
    const std::string name = elementName ? elementName : "";
    if (name == "attributes")
        inAttributes = true;
    else if (!inAttributes)
        return true;
    // The "attributes" element itself goes on the stack too, so elementEnd finds one entry to pop
    // for each element begun since.
    elements.push_back(name);
    if (name == "v")
        valueStarted = false;
    if (name == "attr") {
        // The record is added before its attributes are read, so a missing key or type leaves an
        // empty string in it.
        records.emplace_back();
        // The array holds name and value pairs and ends at a null name, hence the step of two.
        for (const GeneratedSaxParser::xmlChar** a = attributes; a && a[0]; a += 2) {
            const char* value = a[1] ? a[1] : "";
            if (std::strcmp(a[0], "key") == 0)
                records.back().key = value;
            else if (std::strcmp(a[0], "type") == 0)
                records.back().type = value;
        }
    }
    return true;
}

bool ExtraDataCallbackHandler::textData(const COLLADASaxFWL::ParserChar* text, size_t textLength) {
    // Text between elements, such as indentation, is dropped here because the innermost element is
    // then not "v". The test on records keeps back() valid for a "v" that comes before the first
    // "attr".
    if (!inAttributes || elements.empty() || elements.back() != "v" || records.empty())
        return true;
    std::vector<std::string>& values = records.back().values;
    // The first piece opens a new value and later pieces extend it: "1" then "2" inside one "v"
    // give "12". A "v" that delivers no text adds no value.
    if (!valueStarted || values.empty()) {
        values.emplace_back();
        valueStarted = true;
    }
    values.back().append(text, textLength);
    return true;
}

bool ExtraDataCallbackHandler::elementEnd(const COLLADASaxFWL::ParserChar* elementName) {
    // The pop comes before the flag is cleared below, otherwise the entry for "attributes" would
    // stay on the stack.
    if (inAttributes && !elements.empty()) {
        if (elements.back() == "v")
            valueStarted = false;
        elements.pop_back();
    }
    if (elementName && std::strcmp(elementName, "attributes") == 0)
        inAttributes = false;
    return true;
}

void ExtraDataCallbackHandler::applyExtraAttributes(moxx::GeometryBuilder& builder) const {
    const auto toBool = [](const std::string& t) { return static_cast<std::uint8_t>(moxx::boolFromString(t)); };
    // lexical_cast must consume the whole text, so "12 " throws just as "abc" does. Records before
    // the failing one have already reached the builder by then.
    const auto toInt = [](const std::string& t) { return boost::lexical_cast<std::int32_t>(t); };
    const auto toFloat = [](const std::string& t) { return boost::lexical_cast<double>(t); };
    const auto toText = [](const std::string& t) { return util::StringUtils::fromUTF8(t); };
    for (const ExtraAttributeRecord& record : records) {
        if (record.values.empty())
            continue;
        const std::wstring key = util::StringUtils::fromUTF8(record.key);
        const auto& v = record.values;
        // The type is compared exactly, and a record with another type sets nothing.
        if (record.type == "bool")
            setAttribute<std::uint8_t>(
                v, toBool, [&](std::uint8_t x) { builder.setBool(key, x); },
                [&](const std::vector<std::uint8_t>& x) { builder.setBoolArray(key, x); });
        else if (record.type == "int")
            setAttribute<std::int32_t>(
                v, toInt, [&](std::int32_t x) { builder.setInt(key, x); },
                [&](const std::vector<std::int32_t>& x) { builder.setIntArray(key, x); });
        else if (record.type == "float")
            setAttribute<double>(
                v, toFloat, [&](double x) { builder.setFloat(key, x); },
                [&](const std::vector<double>& x) { builder.setFloatArray(key, x); });
        else if (record.type == "string")
            setAttribute<std::wstring>(
                v, toText, [&](const std::wstring& x) { builder.setString(key, x); },
                [&](const std::vector<std::wstring>& x) { builder.setStringArray(key, x); });
    }
}

} // namespace collada
