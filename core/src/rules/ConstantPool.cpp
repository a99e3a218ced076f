#include "rules/ConstantPool.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "rules/LBCInput.h"
#include "rules/TypeNames.h"
#include "util/RuntimeErrorST.h"

#include <boost/format.hpp>
#include <boost/locale/encoding_utf.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

template <typename T> std::string streamText(T value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string numberText(double value, int precision) {
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-infinity" : "infinity";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    return buffer;
}

[[noreturn]] void malformed(const std::string& what) {
    throw std::runtime_error("malformed input" + what);
}

} // namespace

// --- modified UTF-8 ------------------------------------------------------------------------

std::string decodeModifiedUtf8(const std::string& bytes) {
    const std::size_t n = bytes.size();
    bool ascii = true;
    for (unsigned char b : bytes)
        ascii = ascii && b <= 0x7F;
    if (ascii)
        return bytes;

    std::u16string units;
    units.reserve(n);
    bool surrogate = false;
    std::size_t p = 0;
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (p < n) {
        const unsigned char b1 = byteAt(p);
        if (b1 < 0x80) {
            units.push_back(b1);
            p += 1;
        } else if (b1 >= 0xC0 && b1 <= 0xDF) {
            if (p + 2 > n)
                malformed(": partial character at end");
            const unsigned char b2 = byteAt(p + 1);
            if (!continuation(b2))
                malformed(" around byte " + std::to_string(p + 2));
            units.push_back(static_cast<char16_t>((b1 & 0x1F) << 6 | (b2 & 0x3F)));
            p += 2;
        } else if (b1 >= 0xE0 && b1 <= 0xEF) {
            if (p + 3 > n)
                malformed(": partial character at end");
            const unsigned char b2 = byteAt(p + 1), b3 = byteAt(p + 2);
            if (!continuation(b2) || !continuation(b3))
                malformed(" around byte " + std::to_string(p + 2));
            const char16_t unit = static_cast<char16_t>((b1 & 0x0F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F));
            surrogate = surrogate || (unit >= 0xD800 && unit <= 0xDFFF);
            units.push_back(unit);
            p += 3;
        } else {
            malformed(" around byte " + std::to_string(p));
        }
    }
    if (!surrogate)
        return bytes; // overlong forms such as C0 80 stay as they are
    return boost::locale::conv::utf_to_utf<char>(units.data(), units.data() + units.size(), boost::locale::conv::skip);
}

std::string readModifiedUtf8(LBCInput& in) {
    const std::uint16_t length = in.u2();
    std::vector<std::uint8_t> raw;
    in.bytes(length, raw);
    return decodeModifiedUtf8(std::string(raw.begin(), raw.end()));
}

std::string floatText(float value) {
    return numberText(value, 9);
}
std::string doubleText(double value) {
    return numberText(value, 17);
}

// --- entries -------------------------------------------------------------------------------

ConstantPoolEntry::~ConstantPoolEntry() = default;

CPEUtf8::CPEUtf8(LBCInput& in) : value(readModifiedUtf8(in)) {}

void CPEUtf8::dump(std::ostream& os) const {
    os << "{tag=Utf8; value=\"" << value << "\"}";
}

CPEUnicode::CPEUnicode(LBCInput& in) {
    const std::int32_t length = in.s4();
    if (length < 0)
        throw std::length_error("Reading LBC failed: negative Unicode length.");
    in.bytes(static_cast<std::size_t>(length), bytes);
    value.assign(bytes.begin(), bytes.end());
}

void CPEUnicode::dump(std::ostream& os) const {
    os << value << "[Unicode]";
}

CPEInteger::CPEInteger(LBCInput& in) : value(in.s4()) {}
std::string CPEInteger::valueText() const {
    return std::to_string(value);
}
void CPEInteger::dump(std::ostream& os) const {
    os << "{tag=Integer; value=" << value << "}";
}
std::string CPEInteger::describe() const {
    return "Integer " + streamText(value);
}

CPEFloat::CPEFloat(LBCInput& in) {
    const std::uint32_t bits = in.u4();
    std::memcpy(&value, &bits, sizeof value);
}
std::string CPEFloat::valueText() const {
    return floatText(value);
}
void CPEFloat::dump(std::ostream& os) const {
    os << "{tag=Float; value=" << value << "}";
}
std::string CPEFloat::describe() const {
    return "Float " + streamText(value);
}

CPELong::CPELong(LBCInput& in) {
    const std::uint64_t high = in.u4();
    value = static_cast<std::int64_t>(high << 32 | in.u4());
}
std::string CPELong::valueText() const {
    return std::to_string(value);
}
void CPELong::dump(std::ostream& os) const {
    os << "{tag=Long; value=" << value << "}";
}
std::string CPELong::describe() const {
    return "Long " + streamText(value);
}

CPEDouble::CPEDouble(LBCInput& in) {
    const std::uint64_t high = in.u4();
    const std::uint64_t bits = high << 32 | in.u4();
    std::memcpy(&value, &bits, sizeof value);
}
std::string CPEDouble::valueText() const {
    return doubleText(value);
}
void CPEDouble::dump(std::ostream& os) const {
    os << "{tag=Double; value=" << value << "}";
}
std::string CPEDouble::describe() const {
    return "Double " + streamText(value);
}

CPEClass::CPEClass(LBCInput& in) : name_index(in.u2()) {}

std::string CPEClass::valueText() const {
    return pool->textAt(name_index);
}

void CPEClass::validate() const {
    if (name_index >= pool->entries.size()) {
        moxx::LogError("LBC file contains illegal name index).");
        throw moxx::StatusException(mox::STATUS_LBC_ERROR);
    }
}

void CPEClass::dump(std::ostream& os) const {
    os << "{tag=Class; name_index=" << name_index;
    if (name_index != 0)
        os << " [" << (name_index < pool->entries.size() ? valueText() : std::string()) << "]";
    os << "}";
}

std::string CPEClass::describe() const {
    return "Class " + typenames::readable(valueText());
}

CPEString::CPEString(LBCInput& in) : string_index(in.u2()) {}
std::string CPEString::valueText() const {
    return pool->textAt(string_index);
}
void CPEString::dump(std::ostream& os) const {
    os << "{tag=String; string_index=" << string_index << " [" << valueText() << "]}";
}
std::string CPEString::describe() const {
    return "\"" + valueText() + "\"";
}

CPENameAndType::CPENameAndType(LBCInput& in) : name_index(in.u2()), descriptor_index(in.u2()) {}

std::string CPENameAndType::valueText() const {
    return pool->textAt(name_index) + pool->textAt(descriptor_index);
}

void CPENameAndType::dump(std::ostream& os) const {
    os << "{tag=NameAndType; name_index=" << name_index << "; descriptor_index=" << descriptor_index << "}";
}

std::string CPENameAndType::describe() const {
    return describeAs(nullptr);
}

std::string CPENameAndType::describeAs(const std::string* memberName) const {
    const std::string name = pool->textAt(name_index);
    const std::string descriptor = pool->textAt(descriptor_index);
    if (descriptor.empty() || descriptor[0] != '(') {
        std::size_t pos = 0;
        return typenames::readable(typenames::fieldTypeName(descriptor, pos)) + " " + name;
    }
    std::size_t pos = 1;
    std::string parameters;
    while (pos < descriptor.size() && descriptor[pos] != ')') {
        if (!parameters.empty())
            parameters += ", ";
        parameters += typenames::readable(typenames::fieldTypeName(descriptor, pos));
    }
    ++pos;
    std::string head;
    if (memberName == nullptr && name == "<init>") {
        const ConstantPoolEntry* self = pool->find(pool->thisClassIndex);
        head = self != nullptr ? self->describe() : std::string();
    } else {
        head = typenames::readable(typenames::fieldTypeName(descriptor, pos)) + " " +
               (memberName != nullptr ? *memberName : name);
    }
    return head + "(" + parameters + ")";
}

CPERef::CPERef(LBCInput& in) : classIndex(in.u2()), nameAndTypeIndex(in.u2()) {}

const CPEClass& CPERef::classEntry() const {
    const auto* entry = dynamic_cast<const CPEClass*>(pool->at(classIndex));
    if (entry == nullptr) {
        std::cerr << "CPERef : pool[" << classIndex << "] != CPEClass " << std::endl;
        throw std::runtime_error((boost::format("Reading LBC error:  pool[%d] != CPEClass") % classIndex).str());
    }
    return *entry;
}

const CPENameAndType& CPERef::nameAndTypeEntry() const {
    const auto* entry = dynamic_cast<const CPENameAndType*>(pool->at(nameAndTypeIndex));
    if (entry == nullptr) {
        std::cerr << "CPERef : pool[" << nameAndTypeIndex << "] != CPENameAndType " << std::endl;
        throw std::runtime_error(
            (boost::format("Reading LBC error:  pool[%d] !=  CPENameAndType") % nameAndTypeIndex).str());
    }
    return *entry;
}

std::string CPERef::valueText() const {
    const CPEClass& owner = classEntry();
    const CPENameAndType& member = nameAndTypeEntry();
    return owner.valueText() + "." + member.valueText();
}

void CPERef::dumpAs(std::ostream& os, const char* tagWord) const {
    os << tagWord << "; classIndex=" << classIndex << "; "
       << "nameAndTypeIndex=" << nameAndTypeIndex << "}";
}

std::string CPEMethodRef::describe() const {
    const CPEClass& owner = classEntry();
    const CPENameAndType& member = nameAndTypeEntry();
    if (owner.pool->textAt(member.name_index) == "<init>") {
        const std::string className = typenames::readable(owner.valueText());
        return "Method " + member.describeAs(&className);
    }
    return "Method " + member.describe();
}

// --- pool ----------------------------------------------------------------------------------

namespace {

std::unique_ptr<ConstantPoolEntry> readEntry(LBCInput& in, int slot) {
    const int tag = in.tag();
    switch (tag) {
    case 1: return std::make_unique<CPEUtf8>(in);
    case 2: return std::make_unique<CPEUnicode>(in);
    case 3: return std::make_unique<CPEInteger>(in);
    case 4: return std::make_unique<CPEFloat>(in);
    case 5: return std::make_unique<CPELong>(in);
    case 6: return std::make_unique<CPEDouble>(in);
    case 7: return std::make_unique<CPEClass>(in);
    case 8: return std::make_unique<CPEString>(in);
    case 9: return std::make_unique<CPEFieldRef>(in);
    case 10: return std::make_unique<CPEMethodRef>(in);
    case 11: return std::make_unique<CPEInterfaceMethodRef>(in);
    case 12: return std::make_unique<CPENameAndType>(in);
    default:
        std::cerr << "Unknown tag @ " << slot << ":" << tag << ":" << std::endl;
        throw util::RuntimeErrorST("Unknown tag");
    }
}

} // namespace

ConstantPool::ConstantPool(ClassInfo* owner, LBCInput& in, int count) : owner(owner) {
    // Grown as entries arrive, so a large count in a short file allocates nothing in advance.
    if (count > 0)
        entries.emplace_back();
    int i = 1;
    while (i < count) {
        std::unique_ptr<ConstantPoolEntry> entry = readEntry(in, i);
        entry->index = i;
        entry->pool = this;
        const bool wide =
            dynamic_cast<CPELong*>(entry.get()) != nullptr || dynamic_cast<CPEDouble*>(entry.get()) != nullptr;
        entries.push_back(std::move(entry));
        if (wide && i + 1 < count)
            entries.emplace_back();
        i += wide ? 2 : 1;
    }
    // References name slots of this pool; class names are checked by the validation pass.
    for (const auto& entry : entries) {
        if (const auto* text = dynamic_cast<const CPEString*>(entry.get())) {
            checkIndex(text->string_index);
        } else if (const auto* member = dynamic_cast<const CPENameAndType*>(entry.get())) {
            checkIndex(member->name_index);
            checkIndex(member->descriptor_index);
        } else if (const auto* ref = dynamic_cast<const CPERef*>(entry.get())) {
            checkIndex(ref->classIndex);
            checkIndex(ref->nameAndTypeIndex);
        }
    }
}

ConstantPool::~ConstantPool() = default;

void ConstantPool::checkIndex(int index) const {
    if (index < 0 || index >= count())
        throw std::runtime_error(
            (boost::format("Reading LBC failed (index %d not in pool (count %d)).") % index % count()).str());
}

const ConstantPoolEntry* ConstantPool::at(int index) const {
    checkIndex(index);
    return entries[static_cast<std::size_t>(index)].get();
}

const ConstantPoolEntry* ConstantPool::find(int index) const {
    return index >= 0 && index < count() ? entries[static_cast<std::size_t>(index)].get() : nullptr;
}

std::string ConstantPool::textAt(int index) const {
    const ConstantPoolEntry* entry = find(index);
    if (const auto* utf8 = dynamic_cast<const CPEUtf8*>(entry))
        return utf8->value;
    if (const auto* unicode = dynamic_cast<const CPEUnicode*>(entry))
        return unicode->value;
    return {};
}

std::string ConstantPool::valueTextAt(int index) const {
    const ConstantPoolEntry* entry = at(index);
    return entry != nullptr ? entry->valueText() : std::string();
}
