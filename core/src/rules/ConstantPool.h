#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class ClassInfo;
class ConstantPool;
class LBCInput;

// One occupied slot of the constant pool of a compiled rule file. The entry classes are told
// apart by their dynamic type.
class ConstantPoolEntry {
public:
    ConstantPoolEntry() = default;
    ConstantPoolEntry(const ConstantPoolEntry&) = delete;
    ConstantPoolEntry& operator=(const ConstantPoolEntry&) = delete;
    virtual ~ConstantPoolEntry();

    // The entry's value as text: names, descriptors and constants are read through it.
    virtual std::string valueText() const = 0;
    // The check of the validation pass after the whole file is read.
    virtual void validate() const {}
    // One-line diagnostic form.
    virtual void dump(std::ostream& os) const = 0;
    // Human-readable description for code listings.
    virtual std::string describe() const { return {}; }

    int index = 0;
    const ConstantPool* pool = nullptr;
};

// Tag 1: a text in modified UTF-8.
class CPEUtf8 : public ConstantPoolEntry {
public:
    explicit CPEUtf8(LBCInput& in);
    std::string valueText() const override { return value; }
    void dump(std::ostream& os) const override;

    std::string value;
};

// Tag 2: raw bytes with a 32-bit length.
class CPEUnicode : public ConstantPoolEntry {
public:
    explicit CPEUnicode(LBCInput& in);
    std::string valueText() const override { return value; }
    void dump(std::ostream& os) const override;

    std::string value;
    std::vector<std::uint8_t> bytes;
};

class CPEInteger : public ConstantPoolEntry {
public:
    explicit CPEInteger(LBCInput& in);
    std::string valueText() const override;
    void dump(std::ostream& os) const override;
    std::string describe() const override;

    std::int32_t value;
};

class CPEFloat : public ConstantPoolEntry {
public:
    explicit CPEFloat(LBCInput& in);
    std::string valueText() const override;
    void dump(std::ostream& os) const override;
    std::string describe() const override;

    float value;
};

// Tag 5; takes two slots.
class CPELong : public ConstantPoolEntry {
public:
    explicit CPELong(LBCInput& in);
    std::string valueText() const override;
    void dump(std::ostream& os) const override;
    std::string describe() const override;

    std::int64_t value;
};

// Tag 6; takes two slots.
class CPEDouble : public ConstantPoolEntry {
public:
    explicit CPEDouble(LBCInput& in);
    std::string valueText() const override;
    void dump(std::ostream& os) const override;
    std::string describe() const override;

    double value;
};

class CPEClass : public ConstantPoolEntry {
public:
    explicit CPEClass(LBCInput& in);
    std::string valueText() const override;
    // A name index outside the pool fails with status 33.
    void validate() const override;
    void dump(std::ostream& os) const override;
    std::string describe() const override;

    std::uint16_t name_index;
};

class CPEString : public ConstantPoolEntry {
public:
    explicit CPEString(LBCInput& in);
    std::string valueText() const override;
    void dump(std::ostream& os) const override;
    std::string describe() const override;

    int string_index;
};

class CPENameAndType : public ConstantPoolEntry {
public:
    explicit CPENameAndType(LBCInput& in);
    // Name immediately followed by descriptor.
    std::string valueText() const override;
    void dump(std::ostream& os) const override;
    std::string describe() const override;
    // The description, with the member name replaced by memberName when given.
    std::string describeAs(const std::string* memberName) const;

    int name_index;
    int descriptor_index;
};

// A member reference: class, ".", name and descriptor.
class CPERef : public ConstantPoolEntry {
public:
    explicit CPERef(LBCInput& in);
    std::string valueText() const override;

    // The class and name-and-type entries; a slot of another kind fails with the texts of
    // valueText.
    const CPEClass& classEntry() const;
    const CPENameAndType& nameAndTypeEntry() const;

    int classIndex;
    int nameAndTypeIndex;

protected:
    void dumpAs(std::ostream& os, const char* tagWord) const;
};

class CPEFieldRef : public CPERef {
public:
    using CPERef::CPERef;
    void dump(std::ostream& os) const override { dumpAs(os, "{tag=Field"); }
};

class CPEMethodRef : public CPERef {
public:
    using CPERef::CPERef;
    void dump(std::ostream& os) const override { dumpAs(os, "{tag=Method"); }
    std::string describe() const override;
};

class CPEInterfaceMethodRef : public CPERef {
public:
    using CPERef::CPERef;
    void dump(std::ostream& os) const override { dumpAs(os, "{tag=InterfaceMethodRef"); }
};

// The constant pool: one entry per occupied slot, indexed by pool index. Slot 0 and the slot
// after each Long and Double stay empty.
class ConstantPool {
public:
    // Reads slots 1 to count - 1.
    ConstantPool(ClassInfo* owner, LBCInput& in, int count);
    ConstantPool(const ConstantPool&) = delete;
    ConstantPool& operator=(const ConstantPool&) = delete;
    virtual ~ConstantPool();

    int count() const { return static_cast<int>(entries.size()); }
    // The entry at index, null for an empty slot. An index outside the pool fails with
    // "Reading LBC failed (index %d not in pool (count %d)).".
    const ConstantPoolEntry* at(int index) const;
    // The entry at index, null for an empty slot or an index outside the pool (for dumps).
    const ConstantPoolEntry* find(int index) const;
    // The text of the Utf8 or Unicode entry at index; empty for an empty slot or an entry of
    // another kind, so that text lookups never go deeper than one level.
    std::string textAt(int index) const;
    // valueText of the entry at index; empty for an empty slot.
    std::string valueTextAt(int index) const;
    // Fails unless index lies inside the pool (the check of at()).
    void checkIndex(int index) const;

    ClassInfo* owner;
    std::vector<std::unique_ptr<ConstantPoolEntry>> entries;
    int thisClassIndex = 0;
};

// Reads one Utf8 payload (u2 length, bytes) and returns its text (see decodeModifiedUtf8).
std::string readModifiedUtf8(LBCInput& in);

// The text of modified UTF-8 bytes: the bytes themselves unless a three-byte sequence encodes a
// surrogate, in which case the 16-bit units are converted to standard UTF-8 (surrogate pairs
// joined, unpaired surrogates dropped). Bad bytes fail with "malformed input around byte N" or
// "malformed input: partial character at end".
std::string decodeModifiedUtf8(const std::string& bytes);

// Number texts of the pool: "%.9g" for floats, "%.17g" for doubles, with "nan", "-nan",
// "infinity" and "-infinity" for the special values.
std::string floatText(float value);
std::string doubleText(double value);
