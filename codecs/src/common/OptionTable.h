#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox
namespace moxx {
class EncodeOptionsAnnotator;
class StringEnum;
} // namespace moxx

namespace common::options {

// An option's key with its label and description (an empty text: none).
struct Term {
    const std::wstring& key;
    const std::wstring& label;
    const std::wstring& description;
};

// The term of an option of the shared vocabulary, by its name there.
#define MOX_CODECS_TERM(option)                                                                                        \
    common::options::Term {                                                                                            \
        common::options::option##Key(), common::options::option##Label(), common::options::option##Description()       \
    }

// One annotation after an option's row, in the order declared.
struct AnnotationStep {
    enum Kind : std::uint8_t {
        HIDDEN,
        RANGE,
        ENUMERANTS,
        POINT2D,
        POINT3D,
        PER_LAYER_FLAG,
        PER_LAYER_NUMBER,
        PER_LAYER_TEXT
    };

    Kind kind = HIDDEN;
    double first = 0.0; // range minimum, per-layer number or flag (0 or 1)
    double second = 0.0;
    const moxx::StringEnum* enumerants = nullptr;
    std::wstring text;
};

// What a table holds of one option.
struct OptionEntry {
    // FLAG_ARRAY, TEXT_ARRAY and NUMBER_ARRAY default to empty arrays.
    enum Kind : std::uint8_t {
        FLAG,
        INTEGER,
        NUMBER,
        TEXT,
        CHOICE,
        POINT,
        FLAG_ARRAY,
        TEXT_ARRAY,
        INTEGER_ARRAY,
        NUMBER_ARRAY
    };

    std::wstring key;
    std::wstring label;
    std::wstring description;
    Kind kind = FLAG;
    bool ownDefault = true; // false: the shared rows of the encoder description set the default
    bool flagValue = false;
    std::int32_t intValue = 0; // also the id of a choice's default row
    double numberValue = 0.0;
    std::wstring textValue;
    std::vector<std::int32_t> integerValues;
    const moxx::StringEnum* enumerants = nullptr;
    bool annotated = false;
    double order = 0.0;
    std::int32_t group = 0; // id of the shared group table
    std::vector<AnnotationStep> steps;
    bool ranged = false;
    double rangeMin = 0.0;
    double rangeMax = 0.0;
};

// An encoder's options in the order their defaults are set. Each option's default is also the
// fallback of its reads (absent, mistyped or unknown values), and its range both an annotation
// and the clamp of its reads. Declarations are made once, before the first read.
class OptionEntries {
public:
    void add(const Term& term, OptionEntry::Kind kind);
    // The option declared last, or the one of the key (std::logic_error when not declared).
    OptionEntry& last();
    OptionEntry& declared(const std::wstring& key);

    void setDefaults(mox::AttributeMapBuilder& builder) const;
    // Per option: label, description, order and group, then its steps.
    void annotate(moxx::EncodeOptionsAnnotator& annotator) const;

    bool readFlag(const mox::AttributeMap* options, const std::wstring& key) const;
    std::int32_t readInteger(const mox::AttributeMap* options, const std::wstring& key) const;
    double readNumber(const mox::AttributeMap* options, const std::wstring& key) const;
    std::wstring readText(const mox::AttributeMap* options, const std::wstring& key) const;
    std::int32_t readChoice(const mox::AttributeMap* options, const std::wstring& key) const;
    // The float array of exactly three numbers, else the origin.
    std::array<double, 3> readPoint(const mox::AttributeMap* options, const std::wstring& key) const;

    // Every enumerated option, or the one of the key, set to the value of the row its read gives.
    void writeChoices(const mox::AttributeMap* options, mox::AttributeMapBuilder& builder) const;
    void writeChoice(const mox::AttributeMap* options, mox::AttributeMapBuilder& builder,
                     const std::wstring& key) const;

    std::size_t size() const { return entries.size(); }
    const OptionEntry& operator[](std::size_t index) const { return entries[index]; }

private:
    // std::logic_error for a key the table does not declare.
    const OptionEntry& find(const std::wstring& key, OptionEntry::Kind kind) const;

    std::vector<OptionEntry> entries;
};

// The option table of an encoder whose export reads its options into a Values record: each
// option may name the member its read fills.
template <class Values> class OptionTable {
public:
    using Field = std::variant<std::monostate, bool Values::*, std::int32_t Values::*, double Values::*,
                               std::wstring Values::*, std::string Values::*, std::array<double, 3> Values::*>;

    OptionTable& flag(const Term& term, bool value, bool Values::*field = nullptr) {
        declare(term, OptionEntry::FLAG, field).flagValue = value;
        return *this;
    }
    OptionTable& integer(const Term& term, std::int32_t value, std::int32_t Values::*field = nullptr) {
        declare(term, OptionEntry::INTEGER, field).intValue = value;
        return *this;
    }
    OptionTable& number(const Term& term, double value, double Values::*field = nullptr) {
        declare(term, OptionEntry::NUMBER, field).numberValue = value;
        return *this;
    }
    // A wide member holds the text as it is, a narrow one in UTF-8.
    template <class Text = std::wstring>
    OptionTable& text(const Term& term, const std::wstring& value, Text Values::*field = nullptr) {
        declare(term, OptionEntry::TEXT, field).textValue = value;
        return *this;
    }
    // A text option whose default the shared rows set (fallback: the empty text).
    template <class Text = std::wstring> OptionTable& sharedText(const Term& term, Text Values::*field = nullptr) {
        declare(term, OptionEntry::TEXT, field).ownDefault = false;
        return *this;
    }
    // An enumerated option: the default is the row of id value, annotated with every row.
    OptionTable& choice(const Term& term, const moxx::StringEnum& enumerants, std::int32_t value,
                        std::int32_t Values::*field = nullptr) {
        OptionEntry& entry = declare(term, OptionEntry::CHOICE, field);
        entry.enumerants = &enumerants;
        entry.intValue = value;
        return this->enumerants(enumerants);
    }
    // Three numbers, the origin by default, annotated as a 3D point.
    OptionTable& point(const Term& term, std::array<double, 3> Values::*field = nullptr) {
        declare(term, OptionEntry::POINT, field);
        return step(AnnotationStep::POINT3D);
    }
    // Arrays the encoder reads itself: integers with their default, flags and texts empty.
    OptionTable& integers(const Term& term, std::vector<std::int32_t> values) {
        declare(term, OptionEntry::INTEGER_ARRAY, std::monostate{}).integerValues = std::move(values);
        return *this;
    }
    OptionTable& emptyFlags(const Term& term) {
        declare(term, OptionEntry::FLAG_ARRAY, std::monostate{});
        return *this;
    }
    OptionTable& emptyTexts(const Term& term) {
        declare(term, OptionEntry::TEXT_ARRAY, std::monostate{});
        return *this;
    }
    OptionTable& emptyNumbers(const Term& term) {
        declare(term, OptionEntry::NUMBER_ARRAY, std::monostate{});
        return *this;
    }

    // The annotation row of the option declared last.
    OptionTable& at(double order, std::int32_t group) {
        OptionEntry& entry = entries.last();
        entry.annotated = true;
        entry.order = order;
        entry.group = group;
        return *this;
    }
    OptionTable& label(const std::wstring& text) {
        entries.last().label = text;
        return *this;
    }
    OptionTable& description(const std::wstring& text) {
        entries.last().description = text;
        return *this;
    }
    OptionTable& hidden() { return step(AnnotationStep::HIDDEN); }
    OptionTable& point2D() { return step(AnnotationStep::POINT2D); }
    OptionTable& enumerants(const moxx::StringEnum& rows) { return step(AnnotationStep::ENUMERANTS, 0.0, 0.0, &rows); }
    OptionTable& perLayerFlag(bool layerDefault) {
        return step(AnnotationStep::PER_LAYER_FLAG, layerDefault ? 1.0 : 0.0);
    }
    OptionTable& perLayerNumber(double layerDefault) { return step(AnnotationStep::PER_LAYER_NUMBER, layerDefault); }
    OptionTable& perLayerText(const std::wstring& layerDefault) {
        return step(AnnotationStep::PER_LAYER_TEXT, 0.0, 0.0, nullptr, layerDefault);
    }
    // Annotated as a range; the reads clamp to it.
    OptionTable& range(double min, double max) {
        OptionEntry& entry = entries.last();
        entry.ranged = true;
        entry.rangeMin = min;
        entry.rangeMax = max;
        return step(AnnotationStep::RANGE, min, max);
    }
    // A declared option's description, for a text of its own where it shares a declaration.
    OptionTable& describe(const std::wstring& key, const std::wstring& text) {
        entries.declared(key).description = text;
        return *this;
    }

    const OptionEntries& options() const { return entries; }

    // Every member a declaration names, read with its fallback and clamp.
    void read(const mox::AttributeMap* options, Values& values) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            std::visit([&](auto member) { readInto(options, entries[i], values, member); }, fields[i]);
    }

private:
    OptionTable& step(AnnotationStep::Kind kind, double first = 0.0, double second = 0.0,
                      const moxx::StringEnum* rows = nullptr, const std::wstring& text = {}) {
        entries.last().steps.push_back(AnnotationStep{kind, first, second, rows, text});
        return *this;
    }

    template <class Member> OptionEntry& declare(const Term& term, OptionEntry::Kind kind, Member field) {
        entries.add(term, kind);
        fields.emplace_back();
        if constexpr (!std::is_same_v<Member, std::monostate>)
            if (field != nullptr)
                fields.back() = field;
        return entries.last();
    }

    void readInto(const mox::AttributeMap*, const OptionEntry&, Values&, std::monostate) const {}
    void readInto(const mox::AttributeMap* m, const OptionEntry& e, Values& v, bool Values::*member) const {
        v.*member = entries.readFlag(m, e.key);
    }
    void readInto(const mox::AttributeMap* m, const OptionEntry& e, Values& v, std::int32_t Values::*member) const {
        v.*member = e.kind == OptionEntry::CHOICE ? entries.readChoice(m, e.key) : entries.readInteger(m, e.key);
    }
    void readInto(const mox::AttributeMap* m, const OptionEntry& e, Values& v, double Values::*member) const {
        v.*member = entries.readNumber(m, e.key);
    }
    void readInto(const mox::AttributeMap* m, const OptionEntry& e, Values& v, std::wstring Values::*member) const {
        v.*member = entries.readText(m, e.key);
    }
    void readInto(const mox::AttributeMap* m, const OptionEntry& e, Values& v, std::string Values::*member) const;
    void readInto(const mox::AttributeMap* m, const OptionEntry& e, Values& v,
                  std::array<double, 3> Values::*member) const {
        v.*member = entries.readPoint(m, e.key);
    }

    OptionEntries entries;
    std::vector<Field> fields;
};

// The table of an encoder that reads its options by key only.
struct NoMembers {};
using KeyedOptionTable = OptionTable<NoMembers>;

// The UTF-8 form of a wide text.
std::string utf8Of(const std::wstring& text);

template <class Values>
void OptionTable<Values>::readInto(const mox::AttributeMap* m, const OptionEntry& e, Values& v,
                                   std::string Values::*member) const {
    v.*member = utf8Of(entries.readText(m, e.key));
}

} // namespace common::options
