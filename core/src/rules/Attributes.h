#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class ClassInfo;
class ConstantPool;
class LBCInput;

// A named, length-prefixed attribute of a class, field, method or Code attribute. Known kinds
// read their body by its structure; the declared length is used only by unknown kinds.
class Attribute {
public:
    Attribute(const ConstantPool& pool, int position, int length);
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    virtual ~Attribute();
    // Diagnostic dump.
    virtual void print(std::ostream& os) const;

    const ConstantPool* pool;
    int name_index = 0;
    int position;
    int attribute_length;
    std::string name;
};

// Reads one attribute (header and body) and returns the object of the kind its name selects.
std::unique_ptr<Attribute> readAttribute(LBCInput& in, int position, const ConstantPool& pool);

struct ExceptionInfo {
    virtual ~ExceptionInfo() = default;
    int start_pc, end_pc, handler_pc, catch_type;
    const ConstantPool* pool;
};

struct InnerClassInfo {
    virtual ~InnerClassInfo() = default;
    int position;
    int inner_class_info_index, outer_class_info_index, inner_name_index, inner_class_access_flags;
    const ConstantPool* pool;
};

struct LineNumberInfo {
    virtual ~LineNumberInfo() = default;
    int position, start_pc, line_number;
};

struct LocalVariableInfo {
    virtual ~LocalVariableInfo() = default;
    int position, start_pc, length, name_index, descriptor_index;
    // The local-variable slot.
    int index;
    const ConstantPool* pool;
};

class AttributeStackMap;
class AttributeLineNumberTable;
class AttributeLocalVariableTable;

// A method body: bytecode, stack limit, exception rows and nested attributes.
class AttributeCode : public Attribute {
public:
    AttributeCode(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeCode() override;
    // The fields and the listing of the whole code.
    void print(std::ostream& os) const override;

    int max_stack, max_locals;
    std::int32_t code_length;
    std::vector<std::uint8_t> code;
    int exception_table_length;
    std::vector<ExceptionInfo> exceptions;
    int attributes_count;
    std::vector<std::unique_ptr<Attribute>> attributes;
    // The last nested attribute of each kind, or null.
    const AttributeStackMap* stackMap = nullptr;
    const AttributeLineNumberTable* lineNumberTable = nullptr;
    const AttributeLocalVariableTable* localVariableTable = nullptr;
};

class AttributeConstantValue : public Attribute {
public:
    AttributeConstantValue(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeConstantValue() override;
    void print(std::ostream& os) const override;

    int constant_value_index;
};

class AttributeExceptions : public Attribute {
public:
    AttributeExceptions(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeExceptions() override;

    int number_of_exceptions;
    std::vector<int> exception_index_table;
};

class AttributeInnerClasses : public Attribute {
public:
    AttributeInnerClasses(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeInnerClasses() override;
    void print(std::ostream& os) const override;

    int number_of_classes;
    std::vector<InnerClassInfo> classes;
};

class AttributeSynthetic : public Attribute {
public:
    AttributeSynthetic(LBCInput& in, int position, int length, const ConstantPool& pool);
};

class AttributeSourceFile : public Attribute {
public:
    AttributeSourceFile(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeSourceFile() override;
    void print(std::ostream& os) const override;

    int source_file_index;
};

class AttributeLineNumberTable : public Attribute {
public:
    AttributeLineNumberTable(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeLineNumberTable() override;
    void print(std::ostream& os) const override;

    int line_number_table_length;
    std::vector<LineNumberInfo> line_number_table;
};

class AttributeLocalVariableTable : public Attribute {
public:
    AttributeLocalVariableTable(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeLocalVariableTable() override;
    void print(std::ostream& os) const override;

    std::vector<LocalVariableInfo> localVariableTable;
};

class AttributeDeprecated : public Attribute {
public:
    AttributeDeprecated(LBCInput& in, int position, int length, const ConstantPool& pool);
};

// One frame of a StackMap attribute.
class StackMapEntry {
public:
    // A verification type; toBytes gives its file form.
    class Ty {
    public:
        virtual ~Ty();
        virtual std::vector<std::uint8_t> toBytes() const = 0;
    };
    class TyBogus;
    class TyInteger;
    class TyFloat;
    class TyDouble;
    class TyLong;
    class TyNull;
    class TyInitObject;
    class TyObject;
    class TyNewObject;

    StackMapEntry(LBCInput& in, const ConstantPool& pool);
    StackMapEntry(const StackMapEntry&) = delete;
    StackMapEntry& operator=(const StackMapEntry&) = delete;
    virtual ~StackMapEntry();

    int offset;
    std::vector<std::unique_ptr<Ty>> locals;
    std::vector<std::unique_ptr<Ty>> stack;
};

class StackMapEntry::TyBogus : public Ty {
public:
    std::vector<std::uint8_t> toBytes() const override { return {0}; }
};
class StackMapEntry::TyInteger : public Ty {
public:
    std::vector<std::uint8_t> toBytes() const override { return {1}; }
};
class StackMapEntry::TyFloat : public Ty {
public:
    std::vector<std::uint8_t> toBytes() const override { return {2}; }
};
class StackMapEntry::TyDouble : public Ty {
public:
    std::vector<std::uint8_t> toBytes() const override { return {3}; }
};
class StackMapEntry::TyLong : public Ty {
public:
    std::vector<std::uint8_t> toBytes() const override { return {4}; }
};
class StackMapEntry::TyNull : public Ty {
public:
    std::vector<std::uint8_t> toBytes() const override { return {5}; }
};
class StackMapEntry::TyInitObject : public Ty {
public:
    std::vector<std::uint8_t> toBytes() const override { return {6}; }
};
class StackMapEntry::TyObject : public Ty {
public:
    TyObject(int classIndex, const ConstantPool& pool) : classIndex(classIndex), pool(&pool) {}
    std::vector<std::uint8_t> toBytes() const override;
    int classIndex;
    const ConstantPool* pool;
};
class StackMapEntry::TyNewObject : public Ty {
public:
    explicit TyNewObject(int offset) : offset(offset) {}
    std::vector<std::uint8_t> toBytes() const override;
    int offset;
};

class AttributeStackMap : public Attribute {
public:
    AttributeStackMap(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeStackMap() override;
    void print(std::ostream& os) const override;

    int numberOfEntries;
    std::vector<std::unique_ptr<StackMapEntry>> entries;
};

class ElementValue;

// One annotation: its type and its element-value pairs.
class AnnotationInfo {
public:
    AnnotationInfo(LBCInput& in, const ConstantPool& pool);
    AnnotationInfo(const AnnotationInfo&) = delete;
    AnnotationInfo& operator=(const AnnotationInfo&) = delete;
    virtual ~AnnotationInfo();
    void print(std::ostream& os) const;

    const ClassInfo* owner;
    const ConstantPool* pool;
    int type_index;
    std::uint64_t num_element_value_pairs;
    std::vector<std::unique_ptr<ElementValue>> element_value_pairs;
};

// A tagged annotation value; a named one is the value of a pair.
class ElementValue {
public:
    ElementValue(const ConstantPool& pool, LBCInput& in, bool named);
    ElementValue(const ElementValue&) = delete;
    ElementValue& operator=(const ElementValue&) = delete;
    virtual ~ElementValue();
    void print(std::ostream& os) const;

    const ClassInfo* owner;
    const ConstantPool* pool;
    bool named;
    std::uint16_t element_name_index = 0;
    char tag;
    int const_value_index = 0;
    int type_name_index = 0;
    int const_name_index = 0;
    int class_info_index = 0;
    std::unique_ptr<AnnotationInfo> annotation;
    std::uint64_t num_values = 0;
    std::vector<std::unique_ptr<ElementValue>> values;
};

class AttributeRuntimeAnnotations : public Attribute {
public:
    AttributeRuntimeAnnotations(LBCInput& in, int position, const ConstantPool& pool);
    ~AttributeRuntimeAnnotations() override;
    void print(std::ostream& os) const override;

    std::uint64_t num_annotations;
    std::vector<std::unique_ptr<AnnotationInfo>> annotations;
};

class AttributeRuntimeVisibleAnnotations : public AttributeRuntimeAnnotations {
public:
    using AttributeRuntimeAnnotations::AttributeRuntimeAnnotations;
};

class AttributeRuntimeInvisibleAnnotations : public AttributeRuntimeAnnotations {
public:
    using AttributeRuntimeAnnotations::AttributeRuntimeAnnotations;
};

// Annotations per parameter, read in the published layout: u1 parameter count, then per
// parameter a u2 annotation count and that many annotations.
class AttributeRuntimeParameterAnnotations : public Attribute {
public:
    AttributeRuntimeParameterAnnotations(LBCInput& in, int position, const ConstantPool& pool);
    ~AttributeRuntimeParameterAnnotations() override;
    void print(std::ostream& os) const override;

    int num_parametes;
    std::vector<std::unique_ptr<AnnotationInfo>> parameter_annotations;
};

class AttributeRuntimeVisibleParameterAnnotations : public AttributeRuntimeParameterAnnotations {
public:
    using AttributeRuntimeParameterAnnotations::AttributeRuntimeParameterAnnotations;
};

class AttributeRuntimeInvisibleParameterAnnotations : public AttributeRuntimeParameterAnnotations {
public:
    using AttributeRuntimeParameterAnnotations::AttributeRuntimeParameterAnnotations;
};

// An attribute of any other name: its body bytes, unchanged.
class AttributeUnknown : public Attribute {
public:
    AttributeUnknown(LBCInput& in, int position, int length, const ConstantPool& pool);
    ~AttributeUnknown() override;
    void print(std::ostream& os) const override;

    std::vector<std::uint8_t> bytes;
};
