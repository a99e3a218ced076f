// Attributes chosen by name and read by structure, and the annotations inside them.
#include "RulesTestSupport.h"

using namespace rulestest;

namespace {

// The class attributes of a file whose text adds them.
std::unique_ptr<ClassInfo> classWith(const std::string& attributes) {
    // The attribute lines follow the class line directly, outside any field or method block, so
    // they belong to the class.
    return readClass("class T\n" + attributes);
}

// Gives null when attribute i is of another kind, and throws std::out_of_range when there is no
// attribute i. The pointer refers to an object owned by info, so info has to outlive it.
template <typename T> const T* attributeAs(const ClassInfo& info, std::size_t i) {
    return dynamic_cast<const T*>(info.attributes.at(i).get());
}

} // namespace

// The lower-case name code must not select the Code kind. It ends up as an unknown attribute,
// which keeps its name and its raw bytes, here two of them, while SourceFile is recognised by its
// exact spelling.
TEST(LBCAttributes, NamesSelectKindsExactly) {
    auto info = classWith("attribute code 0A0B\nattribute SourceFile u2=utf8:x.lumo\n");
    const auto* unknown = attributeAs<AttributeUnknown>(*info, 0);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->name, "code");
    EXPECT_EQ(unknown->bytes, (std::vector<std::uint8_t>{0x0A, 0x0B}));
    EXPECT_EQ(unknown->attribute_length, 2);
    EXPECT_NE(attributeAs<AttributeSourceFile>(*info, 1), nullptr);
}

TEST(LBCAttributes, KnownKindsReadTheirBodyByStructureWhateverTheLength) {
    // A Synthetic declaring four bytes consumes none: the next attribute starts right after it.
    auto info = classWith("attribute Synthetic length=4\nattribute Deprecated length=9\n"
                          "attribute ConstantValue length=77 u2=3\n");
    ASSERT_EQ(info->attributes.size(), 3u);
    // The declared lengths are not kept: 4 and 9 read back as 0, and the 77 of ConstantValue as 2,
    // the size of its one index.
    EXPECT_EQ(info->attributes[0]->attribute_length, 0);
    EXPECT_NE(attributeAs<AttributeDeprecated>(*info, 1), nullptr);
    EXPECT_EQ(info->attributes[1]->attribute_length, 0);
    const auto* constant = attributeAs<AttributeConstantValue>(*info, 2);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->attribute_length, 2);
    EXPECT_EQ(constant->constant_value_index, 3);
    // The flags of the class are set although both attributes declared a wrong length.
    EXPECT_TRUE(info->synthetic);
    EXPECT_TRUE(info->deprecated);
}

// The shortcut pointers of the code attribute refer to objects held in its attributes list, and a
// later attribute of the same kind replaces an earlier one. Method f has two line tables to show
// this; method g has no nested attributes, so its pointers stay null.
TEST(LBCAttributes, CodeKeepsNestedAttributesAndPointsToTheLastOfEachKind) {
    auto info = readClass(std::string(R"(class T
method f (I)V
  code
    return
    catch 0 1 0 0
  end
  codeattribute LineNumberTable u2=1 u2=0 u2=7
  codeattribute LineNumberTable u2=1 u2=0 u2=9
  codeattribute StackMap u2=1 u2=0 u2=2 07 u2=2 08 u2=5 u2=0
end
method g ()V
  nolvt
  code
  end
end
)"));
    const AttributeCode* code = info->methods[0]->code();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->code, (std::vector<std::uint8_t>{0xB1}));
    EXPECT_EQ(code->exception_table_length, 1);
    // Four are the LocalVariableTable, which the text does not spell out, plus the three
    // codeattribute lines. Method g uses nolvt to go without it.
    ASSERT_EQ(code->attributes.size(), 4u); // LocalVariableTable first
    EXPECT_EQ(code->localVariableTable, code->attributes[0].get());
    EXPECT_EQ(code->lineNumberTable, code->attributes[2].get());
    EXPECT_EQ(code->lineNumberTable->line_number_table[0].line_number, 9);
    ASSERT_NE(code->stackMap, nullptr);
    // The StackMap words read as one frame at offset 0 with two locals and an empty stack.
    const StackMapEntry& frame = *code->stackMap->entries.at(0);
    ASSERT_EQ(frame.locals.size(), 2u);
    // Type 7 carries a class index, here 2, and type 8 a code offset, here 5. Each is written back
    // as the type byte and two bytes, high byte first.
    EXPECT_EQ(frame.locals[0]->toBytes(), (std::vector<std::uint8_t>{7, 0, 2}));
    EXPECT_EQ(frame.locals[1]->toBytes(), (std::vector<std::uint8_t>{8, 0, 5}));
    EXPECT_TRUE(frame.stack.empty());

    // An empty code block still yields a code attribute; only its byte list is empty.
    const AttributeCode* empty = info->methods[1]->code();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->code.empty());
    EXPECT_EQ(empty->stackMap, nullptr);
    EXPECT_EQ(empty->lineNumberTable, nullptr);
    EXPECT_EQ(empty->localVariableTable, nullptr);
}

// The type byte is shown as a signed number, so 80 appears as -128. The first text puts the bad
// type among the locals and the second on the stack, so both lists are covered.
TEST(LBCAttributes, AnUnknownVerificationTypeFails) {
    EXPECT_EQ(failureOf([] { classWith("attribute StackMap u2=1 u2=0 u2=1 80 u2=0\n"); }),
              "Reading LBC failed: readTy() : Unknown type: -128");
    EXPECT_EQ(failureOf([] { classWith("attribute StackMap u2=1 u2=0 u2=0 u2=1 09\n"); }),
              "Reading LBC failed: readTy() : Unknown type: 9");
}

// The byte after each pair's name is its tag as an ASCII character: 78 is x, 5B is [, 40 is @, 49
// is I, 65 is e and 63 is c. Each value must consume just the bytes of its tag, or the following
// pairs would be read from the wrong place.
TEST(LBCAttributes, ElementValuesReadByTag) {
    // Pairs: 'x' (nothing follows), an empty array, a nested annotation, an enum and a class.
    auto info = classWith("attribute RuntimeVisibleAnnotations u2=1 u2=utf8:LA; u2=5 "
                          "u2=utf8:a 78 "
                          "u2=utf8:b 5B u2=0 "
                          "u2=utf8:c 40 u2=utf8:LB; u2=1 u2=utf8:d 49 u2=int:4 "
                          "u2=utf8:e 65 u2=utf8:LE; u2=utf8:one "
                          "u2=utf8:f 63 u2=utf8:LC;\n"
                          "attribute Deprecated\n");
    const auto* annotations = attributeAs<AttributeRuntimeVisibleAnnotations>(*info, 0);
    ASSERT_NE(annotations, nullptr);
    // The length stays 0 although an annotation was read, so it says nothing about the size of the
    // body.
    EXPECT_EQ(annotations->attribute_length, 0);
    ASSERT_EQ(annotations->annotations.size(), 1u);
    const AnnotationInfo& a = *annotations->annotations[0];
    ASSERT_EQ(a.element_value_pairs.size(), 5u);
    // The unknown tag x is kept and takes no further bytes; the pair named b starts right behind
    // it.
    EXPECT_EQ(a.element_value_pairs[0]->tag, 'x');
    EXPECT_EQ(a.element_value_pairs[1]->num_values, 0u);
    const ElementValue& nested = *a.element_value_pairs[2];
    ASSERT_NE(nested.annotation, nullptr);
    // A nested annotation holds a pointer to the pool, so its indices can be resolved without the
    // ClassInfo.
    EXPECT_EQ(nested.annotation->pool->valueTextAt(nested.annotation->type_index), "LB;");
    EXPECT_EQ(nested.annotation->element_value_pairs.at(0)->tag, 'I');
    EXPECT_EQ(info->constant_pool->valueTextAt(a.element_value_pairs[3]->const_name_index), "one");
    EXPECT_EQ(info->constant_pool->valueTextAt(a.element_value_pairs[4]->class_info_index), "LC;");
    EXPECT_TRUE(a.element_value_pairs[4]->named);
    EXPECT_TRUE(info->deprecated); // the stream continued right after the annotation
}

// The first parameter has no annotations, the second has LP; and LQ; without pairs. A two-byte
// parameter count would read 02 00 as 512 and lose its place in the stream.
TEST(LBCAttributes, ParameterAnnotationsUseThePublishedLayout) {
    // One-byte parameter count; per parameter an annotation count and the annotations.
    auto info = classWith("attribute RuntimeVisibleParameterAnnotations u1=2 u2=0 u2=2 u2=utf8:LP; u2=0 "
                          "u2=utf8:LQ; u2=0\nattribute Synthetic\n");
    const auto* parameters = attributeAs<AttributeRuntimeVisibleParameterAnnotations>(*info, 0);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->num_parametes, 2);
    EXPECT_EQ(parameters->parameter_annotations.size(), 2u);
    // The Synthetic attribute behind the body is recognised only if the body was consumed to its
    // exact end.
    EXPECT_TRUE(info->synthetic);
}

// Lengths are taken as signed 32-bit numbers, so 0xFFFFFFFF counts as -1. The first case is the
// declared length of an unknown attribute, the second the code length inside a Code body. Both end
// in std::length_error and not in the reader's own end-of-data message.
TEST(LBCAttributes, NegativeLengthsAreLengthErrors) {
    EXPECT_THROW(classWith("attribute Blob length=-1\n"), std::length_error);
    EXPECT_THROW(classWith("attribute Code u2=1 u2=0 u4=0xFFFFFFFF\n"), std::length_error);
}
