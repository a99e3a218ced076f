#include "rules/ClassInfo.h"

#include "rules/LBCInput.h"

#include <boost/format.hpp>

#include <iostream>
#include <stdexcept>

namespace {

constexpr std::uint32_t MAGIC = 0xCAFEBABE;
constexpr std::uint16_t MAX_MAJOR_VERSION = 50;

template <typename Record>
void readAttributes(LBCInput& in, std::uint64_t count, const ConstantPool& pool, Record& record) {
    for (std::uint64_t i = 0; i < count; ++i) {
        record.attributes.push_back(readAttribute(in, static_cast<int>(i), pool));
        const Attribute* attribute = record.attributes.back().get();
        if (dynamic_cast<const AttributeSynthetic*>(attribute) != nullptr)
            record.synthetic = true;
        else if (dynamic_cast<const AttributeDeprecated*>(attribute) != nullptr)
            record.deprecated = true;
    }
}

} // namespace

FieldInfo::FieldInfo(LBCInput& in, int position, ClassInfo* owner) : position(position), owner(owner) {
    access_flags = in.u2();
    name_index = in.u2();
    descriptor_index = in.u2();
    attributes_count = in.u2();
    const ConstantPool& pool = *owner->constant_pool;
    pool.checkIndex(name_index);
    pool.checkIndex(descriptor_index);
    readAttributes(in, static_cast<std::uint64_t>(attributes_count), pool, *this);
    for (const auto& attribute : attributes)
        if (dynamic_cast<const AttributeConstantValue*>(attribute.get()) != nullptr)
            hasConstantValue = true;
}

FieldInfo::~FieldInfo() = default;

MethodInfo::MethodInfo(LBCInput& in, int position, ClassInfo* owner) : position(position), owner(owner) {
    access_flags = in.u2();
    name_index = in.u2();
    descriptor_index = in.u2();
    attributes_count = in.u2();
    const ConstantPool& pool = *owner->constant_pool;
    pool.checkIndex(name_index);
    pool.checkIndex(descriptor_index);
    readAttributes(in, attributes_count, pool, *this);
}

MethodInfo::~MethodInfo() = default;

const AttributeCode* MethodInfo::code() const {
    for (const auto& attribute : attributes)
        if (const auto* body = dynamic_cast<const AttributeCode*>(attribute.get()))
            return body;
    return nullptr;
}

ClassInfo::ClassInfo(std::istream& stream) {
    LBCInput in(stream);
    read(in);
}

void ClassInfo::read(LBCInput& in) {
    magic = in.u4();
    if (magic != MAGIC) {
        std::cerr << "invalid magic: 0x" << std::hex << magic << std::dec << std::endl;
        throw std::runtime_error((boost::format("LBC file contains invalid magic word '0x%08x'") % magic).str());
    }
    minor_version = in.u2();
    major_version = in.u2();
    if (major_version > MAX_MAJOR_VERSION) {
        std::cerr << "Unknown version" << major_version << "." << minor_version << std::endl;
        throw std::runtime_error((boost::format("LBC file contains bytecode of version %d.%d, not supported.") %
                                  major_version % minor_version)
                                     .str());
    }
    constant_pool_count = in.u2();
    constant_pool = std::make_unique<ConstantPool>(this, in, constant_pool_count);
    const ConstantPool& pool = *constant_pool;

    access_flags = in.u2();
    const int thisClassIndex = in.u2();
    constant_pool->thisClassIndex = thisClassIndex;
    if (thisClassIndex >= constant_pool_count) {
        std::cerr << "this_class_index not in pool: " << thisClassIndex << " >= " << constant_pool_count << std::endl;
        throw std::runtime_error((boost::format("Reading LBC failed (class index %d not in pool (count %d)).") %
                                  thisClassIndex % constant_pool_count)
                                     .str());
    }
    this_class = pool.at(thisClassIndex);
    super_class = pool.at(in.u2());
    const int interfaceCount = in.u2();
    for (int i = 0; i < interfaceCount; ++i)
        interfaces.push_back(pool.at(in.u2()));

    const int fieldCount = in.u2();
    for (int i = 0; i < fieldCount; ++i)
        fields.push_back(std::make_unique<FieldInfo>(in, i, this));
    const int methodCount = in.u2();
    for (int i = 0; i < methodCount; ++i)
        methods.push_back(std::make_unique<MethodInfo>(in, i, this));
    readAttributes(in, in.u2(), pool, *this);

    for (const auto& entry : constant_pool->entries)
        if (entry)
            entry->validate();
}

ClassInfo::~ClassInfo() {
    fields.clear();
    methods.clear();
    attributes.clear();
    constant_pool.reset();
}
