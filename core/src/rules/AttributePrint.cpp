// Diagnostic dumps of attributes, annotations and their rows.
#include "rules/Attributes.h"
#include "rules/CodeListing.h"
#include "rules/ConstantPool.h"
#include "util/common/StringUtils.h"

namespace {

// valueText of a slot for dumps: empty for an empty slot or an index outside the pool.
std::string slotText(const ConstantPool& pool, int index) {
    const ConstantPoolEntry* entry = pool.find(index);
    return entry != nullptr ? entry->valueText() : std::string();
}

void writeAccessFlags(std::ostream& os, int flags) {
    static const char* const words[] = {"public ", "private ",      "protected ", "static ",
                                        "final ",  "synchronized ", "volatile ",  "transient ",
                                        "native ", "interface ",    "abstract ",  "strict "};
    for (int bit = 0; bit < 12; ++bit)
        if (flags & (1 << bit))
            os << words[bit];
}

} // namespace

void Attribute::print(std::ostream& os) const {
    os << "name=" << name << "; attribute_length=" << attribute_length;
}

void AttributeCode::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; max_stack=" << max_stack << "; max_locals=" << max_locals << "; code_length=" << code_length
       << "; exception_table_length=" << exception_table_length << "\n  exceptions={";
    for (std::size_t i = 0; i < exceptions.size(); ++i) {
        const ExceptionInfo& row = exceptions[i];
        os << "\n    [" << i << "] {start_pc=" << row.start_pc << "; end_pc=" << row.end_pc
           << "; handler_pc=" << row.handler_pc << "; catch_type=" << row.catch_type << "}";
    }
    os << "}\n  code={";
    listCode(*this, os);
    os << "\n  }\n  attributes_count=" << attributes_count << "\n  attributes={";
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        os << "\n    [" << i << "] ";
        attributes[i]->print(os);
    }
    os << "}";
}

void AttributeConstantValue::print(std::ostream& os) const {
    Attribute::print(os);
    os << ", constant_value_index=" << constant_value_index << " [" << slotText(*pool, constant_value_index) << "]";
}

void AttributeSourceFile::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; source_file_index=" << source_file_index << " [" << slotText(*pool, source_file_index) << "]";
}

void AttributeInnerClasses::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; number_of_classes=" << number_of_classes << "\n  classes={";
    for (const InnerClassInfo& row : classes) {
        os << "\n    [" << row.position << "] {inner_class_info_index=" << row.inner_class_info_index
           << "; outer_class_info_index=" << row.outer_class_info_index << "; inner_name_index=" << row.inner_name_index
           << "; inner_class_access_flags=";
        writeAccessFlags(os, row.inner_class_access_flags);
        os << "}";
    }
    os << "}";
}

void AttributeLineNumberTable::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; line_number_table_length=" << line_number_table_length << "\n  line_number_table={";
    for (const LineNumberInfo& row : line_number_table)
        os << "\n    [" << row.position << "] {start_pc=" << row.start_pc << "; line_number=" << row.line_number << "}";
    os << "}";
}

void AttributeLocalVariableTable::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; localVariableTableLength=" << localVariableTable.size() << "; localVariableTable={";
    for (const LocalVariableInfo& row : localVariableTable)
        os << "\n    [" << row.position << "] {start_pc=" << row.start_pc << "; length=" << row.length
           << "; name_index=" << row.name_index << "; descriptor_index=" << row.descriptor_index
           << "; index=" << row.index << "}";
    os << "}";
}

void AttributeStackMap::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; numberOfEntries=" << numberOfEntries << "; entries={";
    for (std::size_t i = 0; i < entries.size(); ++i)
        os << "\n    [" << i << "] {offset=" << entries[i]->offset << "; locals=" << entries[i]->locals.size()
           << "; stack=" << entries[i]->stack.size() << "}";
    os << "}";
}

void AnnotationInfo::print(std::ostream& os) const {
    os << "{type_index=" << type_index << "; num_element_value_pairs=" << num_element_value_pairs
       << "; element_value_pairs=";
    for (std::size_t i = 0; i < element_value_pairs.size(); ++i) {
        os << "[" << i << "] ";
        element_value_pairs[i]->print(os);
    }
    os << "}";
}

void ElementValue::print(std::ostream& os) const {
    os << "{";
    if (named)
        os << "name=" << element_name_index << "; ";
    os << "tag='" << tag << "'";
    switch (tag) {
    case 'e': os << "; type_name_index=" << type_name_index << "; const_name_index=" << const_name_index; break;
    case 'c': os << "; class_info_index=" << class_info_index; break;
    case '@':
        os << "; annotation=";
        annotation->print(os);
        break;
    case '[':
        os << "; num_values=" << num_values << "; values=";
        for (std::size_t i = 0; i < values.size(); ++i) {
            os << "[" << i << "] ";
            values[i]->print(os);
        }
        break;
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'Z':
    case 's': os << "; const_value_index=" << const_value_index; break;
    default: break;
    }
    os << "}";
}

void AttributeRuntimeAnnotations::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; num_annotations=" << num_annotations << "; annotations={";
    for (std::size_t i = 0; i < annotations.size(); ++i) {
        os << "\n    [" << i << "] ";
        annotations[i]->print(os);
    }
    os << "}";
}

void AttributeRuntimeParameterAnnotations::print(std::ostream& os) const {
    Attribute::print(os);
    os << "; num_parametes=" << num_parametes << "; parameter_annotations={";
    for (std::size_t i = 0; i < parameter_annotations.size(); ++i) {
        os << "\n    [" << i << "] ";
        parameter_annotations[i]->print(os);
    }
    os << "}";
}

void AttributeUnknown::print(std::ostream& os) const {
    Attribute::print(os);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0)
            os << "\n";
        os << util::StringUtils::toHexByte(bytes[i]) << " ";
    }
}
