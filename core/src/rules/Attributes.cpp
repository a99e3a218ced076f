#include "rules/Attributes.h"

#include "rules/ConstantPool.h"
#include "rules/LBCInput.h"

#include <boost/format.hpp>

#include <stdexcept>

namespace {

std::size_t checkedLength(std::int32_t length, const char* what) {
    if (length < 0)
        throw std::length_error(std::string("Reading LBC failed: negative ") + what + ".");
    return static_cast<std::size_t>(length);
}

std::unique_ptr<StackMapEntry::Ty> readTy(LBCInput& in, const ConstantPool& pool) {
    const std::uint8_t tag = in.u1();
    switch (tag) {
    case 0: return std::make_unique<StackMapEntry::TyBogus>();
    case 1: return std::make_unique<StackMapEntry::TyInteger>();
    case 2: return std::make_unique<StackMapEntry::TyFloat>();
    case 3: return std::make_unique<StackMapEntry::TyDouble>();
    case 4: return std::make_unique<StackMapEntry::TyLong>();
    case 5: return std::make_unique<StackMapEntry::TyNull>();
    case 6: return std::make_unique<StackMapEntry::TyInitObject>();
    case 7: return std::make_unique<StackMapEntry::TyObject>(in.u2(), pool);
    case 8: return std::make_unique<StackMapEntry::TyNewObject>(in.u2());
    default:
        throw std::runtime_error((boost::format("Reading LBC failed: readTy() : Unknown type: %d") %
                                  static_cast<int>(static_cast<std::int8_t>(tag)))
                                     .str());
    }
}

std::vector<std::uint8_t> withOperand(std::uint8_t tag, int operand) {
    return {tag, static_cast<std::uint8_t>(operand >> 8 & 0xFF), static_cast<std::uint8_t>(operand & 0xFF)};
}

} // namespace

Attribute::Attribute(const ConstantPool& pool, int position, int length)
    : pool(&pool), position(position), attribute_length(length) {}

Attribute::~Attribute() = default;

std::unique_ptr<Attribute> readAttribute(LBCInput& in, int position, const ConstantPool& pool) {
    LBCInput::Nesting nesting(in);
    const int nameIndex = in.u2();
    const std::int32_t length = in.s4();
    const std::string name = pool.valueTextAt(nameIndex);

    std::unique_ptr<Attribute> attribute;
    if (name == "Code")
        attribute = std::make_unique<AttributeCode>(in, position, length, pool);
    else if (name == "ConstantValue")
        attribute = std::make_unique<AttributeConstantValue>(in, position, length, pool);
    else if (name == "Exceptions")
        attribute = std::make_unique<AttributeExceptions>(in, position, length, pool);
    else if (name == "InnerClasses")
        attribute = std::make_unique<AttributeInnerClasses>(in, position, length, pool);
    else if (name == "Synthetic")
        attribute = std::make_unique<AttributeSynthetic>(in, position, length, pool);
    else if (name == "SourceFile")
        attribute = std::make_unique<AttributeSourceFile>(in, position, length, pool);
    else if (name == "LineNumberTable")
        attribute = std::make_unique<AttributeLineNumberTable>(in, position, length, pool);
    else if (name == "LocalVariableTable")
        attribute = std::make_unique<AttributeLocalVariableTable>(in, position, length, pool);
    else if (name == "Deprecated")
        attribute = std::make_unique<AttributeDeprecated>(in, position, length, pool);
    else if (name == "StackMap")
        attribute = std::make_unique<AttributeStackMap>(in, position, length, pool);
    else if (name == "RuntimeVisibleAnnotations")
        attribute = std::make_unique<AttributeRuntimeVisibleAnnotations>(in, position, pool);
    else if (name == "RuntimeInvisibleAnnotations")
        attribute = std::make_unique<AttributeRuntimeInvisibleAnnotations>(in, position, pool);
    else if (name == "RuntimeVisibleParameterAnnotations")
        attribute = std::make_unique<AttributeRuntimeVisibleParameterAnnotations>(in, position, pool);
    else if (name == "RuntimeInvisibleParameterAnnotations")
        attribute = std::make_unique<AttributeRuntimeInvisibleParameterAnnotations>(in, position, pool);
    else
        attribute = std::make_unique<AttributeUnknown>(in, position, length, pool);
    attribute->name_index = nameIndex;
    attribute->name = name;
    return attribute;
}

AttributeCode::AttributeCode(LBCInput& in, int position, int length, const ConstantPool& pool)
    : Attribute(pool, position, length) {
    max_stack = in.u2();
    max_locals = in.u2();
    code_length = in.s4();
    in.bytes(checkedLength(code_length, "code length"), code);
    exception_table_length = in.u2();
    for (int i = 0; i < exception_table_length; ++i) {
        ExceptionInfo row;
        row.start_pc = in.u2();
        row.end_pc = in.u2();
        row.handler_pc = in.u2();
        row.catch_type = in.u2();
        row.pool = &pool;
        exceptions.push_back(row);
    }
    attributes_count = in.u2();
    for (int i = 0; i < attributes_count; ++i) {
        attributes.push_back(readAttribute(in, i, pool));
        const Attribute* nested = attributes.back().get();
        if (const auto* map = dynamic_cast<const AttributeStackMap*>(nested))
            stackMap = map;
        else if (const auto* lines = dynamic_cast<const AttributeLineNumberTable*>(nested))
            lineNumberTable = lines;
        else if (const auto* locals = dynamic_cast<const AttributeLocalVariableTable*>(nested))
            localVariableTable = locals;
    }
}

AttributeCode::~AttributeCode() = default;

AttributeConstantValue::AttributeConstantValue(LBCInput& in, int position, int, const ConstantPool& pool)
    : Attribute(pool, position, 2), constant_value_index(in.u2()) {}

AttributeConstantValue::~AttributeConstantValue() = default;

AttributeExceptions::AttributeExceptions(LBCInput& in, int position, int length, const ConstantPool& pool)
    : Attribute(pool, position, length), number_of_exceptions(in.u2()) {
    for (int i = 0; i < number_of_exceptions; ++i)
        exception_index_table.push_back(in.u2());
}

AttributeExceptions::~AttributeExceptions() = default;

AttributeInnerClasses::AttributeInnerClasses(LBCInput& in, int position, int length, const ConstantPool& pool)
    : Attribute(pool, position, length), number_of_classes(in.u2()) {
    for (int i = 0; i < number_of_classes; ++i) {
        InnerClassInfo row;
        row.position = i;
        row.inner_class_info_index = in.u2();
        row.outer_class_info_index = in.u2();
        row.inner_name_index = in.u2();
        row.inner_class_access_flags = in.u2();
        row.pool = &pool;
        classes.push_back(row);
    }
}

AttributeInnerClasses::~AttributeInnerClasses() = default;

AttributeSynthetic::AttributeSynthetic(LBCInput&, int position, int, const ConstantPool& pool)
    : Attribute(pool, position, 0) {}

AttributeSourceFile::AttributeSourceFile(LBCInput& in, int position, int, const ConstantPool& pool)
    : Attribute(pool, position, 2), source_file_index(in.u2()) {}

AttributeSourceFile::~AttributeSourceFile() = default;

AttributeLineNumberTable::AttributeLineNumberTable(LBCInput& in, int position, int length, const ConstantPool& pool)
    : Attribute(pool, position, length), line_number_table_length(in.u2()) {
    for (int i = 0; i < line_number_table_length; ++i) {
        LineNumberInfo row;
        row.position = i;
        row.start_pc = in.u2();
        row.line_number = in.u2();
        line_number_table.push_back(row);
    }
}

AttributeLineNumberTable::~AttributeLineNumberTable() = default;

AttributeLocalVariableTable::AttributeLocalVariableTable(LBCInput& in, int position, int length,
                                                         const ConstantPool& pool)
    : Attribute(pool, position, length) {
    const int count = in.u2();
    for (int i = 0; i < count; ++i) {
        LocalVariableInfo row;
        row.position = i;
        row.start_pc = in.u2();
        row.length = in.u2();
        row.name_index = in.u2();
        row.descriptor_index = in.u2();
        row.index = in.u2();
        row.pool = &pool;
        localVariableTable.push_back(row);
    }
}

AttributeLocalVariableTable::~AttributeLocalVariableTable() = default;

AttributeDeprecated::AttributeDeprecated(LBCInput&, int position, int, const ConstantPool& pool)
    : Attribute(pool, position, 0) {}

StackMapEntry::Ty::~Ty() = default;

std::vector<std::uint8_t> StackMapEntry::TyObject::toBytes() const {
    return withOperand(7, classIndex);
}
std::vector<std::uint8_t> StackMapEntry::TyNewObject::toBytes() const {
    return withOperand(8, offset);
}

StackMapEntry::StackMapEntry(LBCInput& in, const ConstantPool& pool) : offset(in.u2()) {
    const int localCount = in.u2();
    for (int i = 0; i < localCount; ++i)
        locals.push_back(readTy(in, pool));
    const int stackCount = in.u2();
    for (int i = 0; i < stackCount; ++i)
        stack.push_back(readTy(in, pool));
}

StackMapEntry::~StackMapEntry() = default;

AttributeStackMap::AttributeStackMap(LBCInput& in, int position, int length, const ConstantPool& pool)
    : Attribute(pool, position, length), numberOfEntries(in.u2()) {
    for (int i = 0; i < numberOfEntries; ++i)
        entries.push_back(std::make_unique<StackMapEntry>(in, pool));
}

AttributeStackMap::~AttributeStackMap() = default;

AnnotationInfo::AnnotationInfo(LBCInput& in, const ConstantPool& pool)
    : owner(pool.owner), pool(&pool), type_index(in.u2()), num_element_value_pairs(in.u2()) {
    LBCInput::Nesting nesting(in);
    for (std::uint64_t i = 0; i < num_element_value_pairs; ++i)
        element_value_pairs.push_back(std::make_unique<ElementValue>(pool, in, true));
}

AnnotationInfo::~AnnotationInfo() = default;

ElementValue::ElementValue(const ConstantPool& pool, LBCInput& in, bool named)
    : owner(pool.owner), pool(&pool), named(named) {
    if (named)
        element_name_index = in.u2();
    tag = static_cast<char>(in.u1());
    switch (tag) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
    case 's': const_value_index = in.u2(); break;
    case 'e':
        type_name_index = in.u2();
        const_name_index = in.u2();
        break;
    case 'c': class_info_index = in.u2(); break;
    case '@': annotation = std::make_unique<AnnotationInfo>(in, pool); break;
    case '[': {
        LBCInput::Nesting nesting(in);
        num_values = in.u2();
        for (std::uint64_t i = 0; i < num_values; ++i)
            values.push_back(std::make_unique<ElementValue>(pool, in, false));
        break;
    }
    default: break; // no value follows
    }
}

ElementValue::~ElementValue() = default;

AttributeRuntimeAnnotations::AttributeRuntimeAnnotations(LBCInput& in, int position, const ConstantPool& pool)
    : Attribute(pool, position, 0), num_annotations(in.u2()) {
    for (std::uint64_t i = 0; i < num_annotations; ++i)
        annotations.push_back(std::make_unique<AnnotationInfo>(in, pool));
}

AttributeRuntimeAnnotations::~AttributeRuntimeAnnotations() = default;

AttributeRuntimeParameterAnnotations::AttributeRuntimeParameterAnnotations(LBCInput& in, int position,
                                                                           const ConstantPool& pool)
    : Attribute(pool, position, 0), num_parametes(in.u1()) {
    for (int p = 0; p < num_parametes; ++p) {
        const int count = in.u2();
        for (int i = 0; i < count; ++i)
            parameter_annotations.push_back(std::make_unique<AnnotationInfo>(in, pool));
    }
}

AttributeRuntimeParameterAnnotations::~AttributeRuntimeParameterAnnotations() = default;

AttributeUnknown::AttributeUnknown(LBCInput& in, int position, int length, const ConstantPool& pool)
    : Attribute(pool, position, length) {
    in.bytes(checkedLength(length, "attribute length"), bytes);
}

AttributeUnknown::~AttributeUnknown() = default;
