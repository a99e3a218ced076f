#pragma once

#include "rules/Attributes.h"
#include "rules/ConstantPool.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

class ClassInfo;

// A field record: flags, name and descriptor indices, attributes.
class FieldInfo {
public:
    FieldInfo(LBCInput& in, int position, ClassInfo* owner);
    FieldInfo(const FieldInfo&) = delete;
    FieldInfo& operator=(const FieldInfo&) = delete;
    virtual ~FieldInfo();

    int position;
    ClassInfo* owner;
    int access_flags, name_index, descriptor_index, attributes_count;
    std::vector<std::unique_ptr<Attribute>> attributes;
    bool hasConstantValue = false;
    bool synthetic = false;
    bool deprecated = false;
};

// A method record; its body is its Code attribute.
class MethodInfo {
public:
    MethodInfo(LBCInput& in, int position, ClassInfo* owner);
    MethodInfo(const MethodInfo&) = delete;
    MethodInfo& operator=(const MethodInfo&) = delete;
    virtual ~MethodInfo();

    // The first Code attribute, or null.
    const AttributeCode* code() const;

    int position;
    int access_flags, name_index, descriptor_index;
    std::uint64_t attributes_count;
    std::vector<std::unique_ptr<Attribute>> attributes;
    ClassInfo* owner;
    bool deprecated = false;
    bool synthetic = false;
};

// The in-memory image of one compiled rule file, read completely by the constructor from the
// stream's current position (which ends after the last class attribute) or not at all.
class ClassInfo {
public:
    explicit ClassInfo(std::istream& in);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;
    virtual ~ClassInfo();

    std::uint32_t magic;
    std::uint16_t minor_version, major_version, constant_pool_count;
    std::unique_ptr<ConstantPool> constant_pool;
    int access_flags;
    // Slots of the pool (not owned); null for an empty slot.
    const ConstantPoolEntry* this_class = nullptr;
    const ConstantPoolEntry* super_class = nullptr;
    std::vector<const ConstantPoolEntry*> interfaces;
    std::vector<std::unique_ptr<FieldInfo>> fields;
    std::vector<std::unique_ptr<MethodInfo>> methods;
    std::vector<std::unique_ptr<Attribute>> attributes;
    bool synthetic = false;
    bool deprecated = false;

private:
    void read(LBCInput& in);
};
