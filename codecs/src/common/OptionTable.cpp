#include "common/OptionTable.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/StringEnum.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <stdexcept>

namespace common::options {

void OptionEntries::add(const Term& term, OptionEntry::Kind kind) {
    OptionEntry& entry = entries.emplace_back();
    entry.key = term.key;
    entry.label = term.label;
    entry.description = term.description;
    entry.kind = kind;
}

OptionEntry& OptionEntries::last() {
    if (entries.empty())
        throw std::logic_error("option table: no option declared yet");
    return entries.back();
}

OptionEntry& OptionEntries::declared(const std::wstring& key) {
    for (OptionEntry& e : entries)
        if (e.key == key)
            return e;
    throw std::logic_error("option table: no option '" + utf8Of(key) + "'");
}

void OptionEntries::setDefaults(mox::AttributeMapBuilder& b) const {
    for (const OptionEntry& e : entries) {
        if (!e.ownDefault)
            continue;
        const wchar_t* key = e.key.c_str();
        switch (e.kind) {
        case OptionEntry::FLAG: b.setBool(key, e.flagValue); break;
        case OptionEntry::INTEGER: b.setInt(key, e.intValue); break;
        case OptionEntry::NUMBER: b.setFloat(key, e.numberValue); break;
        case OptionEntry::TEXT: b.setString(key, e.textValue.c_str()); break;
        case OptionEntry::CHOICE: b.setString(key, e.enumerants->getCValueById(e.intValue)); break;
        case OptionEntry::POINT: {
            const double origin[3] = {0.0, 0.0, 0.0};
            b.setFloatArray(key, origin, 3);
            break;
        }
        case OptionEntry::FLAG_ARRAY: b.setBoolArray(key, nullptr, 0); break;
        case OptionEntry::INTEGER_ARRAY: b.setIntArray(key, e.integerValues.data(), e.integerValues.size()); break;
        case OptionEntry::TEXT_ARRAY: b.setStringArray(key, nullptr, 0); break;
        case OptionEntry::NUMBER_ARRAY: b.setFloatArray(key, nullptr, 0); break;
        }
    }
}

void OptionEntries::annotate(moxx::EncodeOptionsAnnotator& a) const {
    for (const OptionEntry& e : entries) {
        if (e.annotated) {
            a.setLabel(e.key, e.label);
            a.setDescription(e.key, e.description);
            a.setOrder(e.key, e.order);
            a.setGroup(e.key, groups().getValueById(e.group), e.group);
        }
        for (const AnnotationStep& step : e.steps) {
            switch (step.kind) {
            case AnnotationStep::HIDDEN: a.flagAsHidden(e.key); break;
            case AnnotationStep::RANGE: a.setRange(e.key, step.first, step.second); break;
            case AnnotationStep::ENUMERANTS: a.setEnumerants(e.key, *step.enumerants); break;
            case AnnotationStep::POINT2D: a.flagAsPoint2D(e.key); break;
            case AnnotationStep::POINT3D: a.flagAsPoint3D(e.key); break;
            case AnnotationStep::PER_LAYER_FLAG: a.flagAsPerLayer(e.key, step.first != 0.0); break;
            case AnnotationStep::PER_LAYER_NUMBER: a.flagAsPerLayer(e.key, step.first); break;
            case AnnotationStep::PER_LAYER_TEXT: a.flagAsPerLayer(e.key, step.text); break;
            }
        }
    }
}

const OptionEntry& OptionEntries::find(const std::wstring& key, OptionEntry::Kind kind) const {
    for (const OptionEntry& e : entries)
        if (e.key == key && e.kind == kind)
            return e;
    throw std::logic_error("option table: no option '" + utf8Of(key) + "' of the kind read");
}

bool OptionEntries::readFlag(const mox::AttributeMap* m, const std::wstring& key) const {
    return readBool(m, key, find(key, OptionEntry::FLAG).flagValue);
}

std::int32_t OptionEntries::readInteger(const mox::AttributeMap* m, const std::wstring& key) const {
    const OptionEntry& e = find(key, OptionEntry::INTEGER);
    const std::int32_t value = readInt(m, key, e.intValue);
    if (!e.ranged)
        return value;
    return std::clamp(value, static_cast<std::int32_t>(e.rangeMin), static_cast<std::int32_t>(e.rangeMax));
}

double OptionEntries::readNumber(const mox::AttributeMap* m, const std::wstring& key) const {
    const OptionEntry& e = find(key, OptionEntry::NUMBER);
    const double value = readFloat(m, key, e.numberValue);
    return e.ranged ? std::clamp(value, e.rangeMin, e.rangeMax) : value;
}

std::wstring OptionEntries::readText(const mox::AttributeMap* m, const std::wstring& key) const {
    return readString(m, key, find(key, OptionEntry::TEXT).textValue);
}

std::int32_t OptionEntries::readChoice(const mox::AttributeMap* m, const std::wstring& key) const {
    const OptionEntry& e = find(key, OptionEntry::CHOICE);
    return readEnumOption(m, key, *e.enumerants, e.intValue);
}

std::array<double, 3> OptionEntries::readPoint(const mox::AttributeMap* m, const std::wstring& key) const {
    find(key, OptionEntry::POINT);
    if (m != nullptr && m->getType(key.c_str()) == mox::Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* values = m->getFloatArray(key.c_str(), &count);
        if (values != nullptr && count == 3)
            return {values[0], values[1], values[2]};
    }
    return {0.0, 0.0, 0.0};
}

void OptionEntries::writeChoices(const mox::AttributeMap* m, mox::AttributeMapBuilder& b) const {
    for (const OptionEntry& e : entries)
        if (e.kind == OptionEntry::CHOICE)
            writeChoice(m, b, e.key);
}

void OptionEntries::writeChoice(const mox::AttributeMap* m, mox::AttributeMapBuilder& b,
                                const std::wstring& key) const {
    b.setString(key.c_str(), find(key, OptionEntry::CHOICE).enumerants->getCValueById(readChoice(m, key)));
}

std::string utf8Of(const std::wstring& text) {
    return util::StringUtils::toUTF8(text);
}

} // namespace common::options
