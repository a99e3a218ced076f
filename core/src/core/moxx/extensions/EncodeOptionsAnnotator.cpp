/*
 * Attaches annotations to the options of an encoder description under construction. Each setter
 * makes one annotation and passes it to the EncoderInfoBuilder, which takes ownership and throws
 * std::invalid_argument if the key is in neither the default options nor the initial shape
 * attributes, so those must be set first. Simple annotations come from the static
 * createAnnotation; those with several arguments are put together in the shared annotationBuilder.
 * OptionAnnotator wraps the same setters for one fixed key so that calls can be chained.
 */
#include "moxx/EncodeOptionsAnnotator.h"

#include "moxx/StringEnum.h"

namespace moxx {

EncodeOptionsAnnotator::EncodeOptionsAnnotator(EncoderInfoBuilder& builder) : builder(builder) {}

EncodeOptionsAnnotator::~EncodeOptionsAnnotator() = default;

// An empty label adds nothing, and then the key isn't checked either. A second call with a text
// appends another @Label and does not replace the first.
void EncodeOptionsAnnotator::setLabel(const std::wstring& key, const std::wstring& label) {
    if (!label.empty())
        builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@Label", L"", label));
}

// Treats an empty description as setLabel treats an empty label.
void EncodeOptionsAnnotator::setDescription(const std::wstring& key, const std::wstring& description) {
    if (!description.empty())
        builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@Description", L"", description));
}

void EncodeOptionsAnnotator::setOrder(const std::wstring& key, double order) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@Order", L"", order));
}

// Name and order are two arguments of a single annotation, so they go through the shared builder;
// createAndReset leaves it empty for the next setter.
void EncodeOptionsAnnotator::setGroup(const std::wstring& key, const std::wstring& group, double groupOrder) {
    annotationBuilder.setName(L"@Group");
    annotationBuilder.addString(L"name", group);
    annotationBuilder.addFloat(L"order", groupOrder);
    builder.addAnnotation(key, annotationBuilder.createAndReset());
}

// The arguments are keyed by position: setRange(key, 0, 10) yields @Range with "0" = 0 and "1" =
// 10. The order of min and max is not checked.
void EncodeOptionsAnnotator::setRange(const std::wstring& key, double min, double max) {
    annotationBuilder.setName(L"@Range");
    annotationBuilder.addFloat(L"0", min);
    annotationBuilder.addFloat(L"1", max);
    builder.addAnnotation(key, annotationBuilder.createAndReset());
}

// Uses the name @Range as setRange does, but with string arguments: the key is the item's value
// and the text its label. An enumeration without items gives a @Range without arguments.
void EncodeOptionsAnnotator::setEnumerants(const std::wstring& key, const StringEnum& enumerants) {
    annotationBuilder.setName(L"@Range");
    for (auto item = enumerants.beginItems(); item != enumerants.endItems(); ++item)
        annotationBuilder.addString(item->value, item->label);
    builder.addAnnotation(key, annotationBuilder.createAndReset());
}

void EncodeOptionsAnnotator::flagAsPoint2D(const std::wstring& key) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@Point2D"));
}

void EncodeOptionsAnnotator::flagAsPoint3D(const std::wstring& key) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@Point3D"));
}

void EncodeOptionsAnnotator::flagAsHidden(const std::wstring& key) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@Hidden"));
}

void EncodeOptionsAnnotator::flagAsMandatory(const std::wstring& key) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@Mandatory"));
}

void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, const std::wstring& layerDefault) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@PerLayer", L"layerDefault", layerDefault));
}

// Takes wide literals, which would otherwise pick the bool overload, since a pointer converts to
// bool before it converts to std::wstring. Null counts as an empty string.
void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, const wchar_t* layerDefault) {
    flagAsPerLayer(key, std::wstring(layerDefault != nullptr ? layerDefault : L""));
}

void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, bool layerDefault) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@PerLayer", L"layerDefault", layerDefault));
}

void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, double layerDefault) {
    builder.addAnnotation(key, AnnotationBuilder::createAnnotation(L"@PerLayer", L"layerDefault", layerDefault));
}

// Without this overload an int argument would be ambiguous between bool and double. The default is
// stored as a float argument, so 3 becomes 3.0.
void EncodeOptionsAnnotator::flagAsPerLayer(const std::wstring& key, std::int32_t layerDefault) {
    flagAsPerLayer(key, static_cast<double>(layerDefault));
}

// Starts a chain for one key, as in option(key).setLabel(label).setOrder(1.0). Every step takes
// effect at once, so if a later step throws, the earlier annotations remain.
EncodeOptionsAnnotator::OptionAnnotator EncodeOptionsAnnotator::option(const std::wstring& key) {
    return OptionAnnotator(*this, key);
}

EncodeOptionsAnnotator::OptionAnnotator::OptionAnnotator(EncodeOptionsAnnotator& annotator, const std::wstring& key)
    : annotator(annotator), key(key) {}

EncodeOptionsAnnotator::OptionAnnotator::OptionAnnotator(const OptionAnnotator& other)
    : annotator(other.annotator), key(other.key) {}

using OptionAnnotator = EncodeOptionsAnnotator::OptionAnnotator;

// This and the following setters forward to the annotator with the stored key, so its rules apply
// unchanged, and return *this for the next call in the chain.
OptionAnnotator& OptionAnnotator::setLabel(const std::wstring& label) {
    annotator.setLabel(key, label);
    return *this;
}

OptionAnnotator& OptionAnnotator::setDescription(const std::wstring& description) {
    annotator.setDescription(key, description);
    return *this;
}

OptionAnnotator& OptionAnnotator::setOrder(double order) {
    annotator.setOrder(key, order);
    return *this;
}

OptionAnnotator& OptionAnnotator::setGroup(const std::wstring& group, double groupOrder) {
    annotator.setGroup(key, group, groupOrder);
    return *this;
}

OptionAnnotator& OptionAnnotator::setRange(double min, double max) {
    annotator.setRange(key, min, max);
    return *this;
}

OptionAnnotator& OptionAnnotator::setEnumerants(const StringEnum& enumerants) {
    annotator.setEnumerants(key, enumerants);
    return *this;
}

OptionAnnotator& OptionAnnotator::flagAsPoint2D() {
    annotator.flagAsPoint2D(key);
    return *this;
}

OptionAnnotator& OptionAnnotator::flagAsPoint3D() {
    annotator.flagAsPoint3D(key);
    return *this;
}

OptionAnnotator& OptionAnnotator::flagAsHidden() {
    annotator.flagAsHidden(key);
    return *this;
}

OptionAnnotator& OptionAnnotator::flagAsMandatory() {
    annotator.flagAsMandatory(key);
    return *this;
}

} // namespace moxx
