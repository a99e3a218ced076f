#pragma once

#include "mox/API.h"
#include "moxx/EncoderInfoBuilder.h"

#include <cstdint>
#include <string>

namespace moxx {

class StringEnum;

// Turns UI hints for encoder options and initial-shape attributes into annotations of fixed
// names ("@Label", "@Range", ...) on an encoder description under construction. Every key must
// already be a default option or an initial-shape attribute of the builder.
class MOX_CORE_API EncodeOptionsAnnotator {
public:
    // A fluent handle for one key. It refers to the key: the key must outlive it.
    class MOX_CORE_API OptionAnnotator {
    public:
        OptionAnnotator(EncodeOptionsAnnotator& annotator, const std::wstring& key);
        OptionAnnotator(const OptionAnnotator& other);
        OptionAnnotator& operator=(const OptionAnnotator&) = delete;

        OptionAnnotator& setLabel(const std::wstring& label);
        OptionAnnotator& setDescription(const std::wstring& description);
        OptionAnnotator& setOrder(double order);
        OptionAnnotator& setGroup(const std::wstring& group, double groupOrder);
        OptionAnnotator& setRange(double min, double max);
        OptionAnnotator& setEnumerants(const StringEnum& enumerants);
        OptionAnnotator& flagAsPoint2D();
        OptionAnnotator& flagAsPoint3D();
        OptionAnnotator& flagAsHidden();
        OptionAnnotator& flagAsMandatory();

    private:
        EncodeOptionsAnnotator& annotator;
        const std::wstring& key;
    };

    explicit EncodeOptionsAnnotator(EncoderInfoBuilder& builder);
    ~EncodeOptionsAnnotator();
    EncodeOptionsAnnotator(const EncodeOptionsAnnotator&) = delete;
    EncodeOptionsAnnotator& operator=(const EncodeOptionsAnnotator&) = delete;

    // "@Label" / "@Description" with the text; nothing for an empty text.
    void setLabel(const std::wstring& key, const std::wstring& label);
    void setDescription(const std::wstring& key, const std::wstring& description);
    void setOrder(const std::wstring& key, double order);
    // "@Group" with "name" and "order".
    void setGroup(const std::wstring& key, const std::wstring& group, double groupOrder);
    // "@Range" with "0" = min and "1" = max.
    void setRange(const std::wstring& key, double min, double max);
    // "@Range" with one string argument per item: the item's value as key, its label as value.
    void setEnumerants(const std::wstring& key, const StringEnum& enumerants);
    void flagAsPoint2D(const std::wstring& key);
    void flagAsPoint3D(const std::wstring& key);
    void flagAsHidden(const std::wstring& key);
    void flagAsMandatory(const std::wstring& key);
    // "@PerLayer" with "layerDefault" of the value's type; an int is stored as a float.
    void flagAsPerLayer(const std::wstring& key, const std::wstring& layerDefault);
    // Keeps a wide literal a text (it would otherwise convert to bool).
    void flagAsPerLayer(const std::wstring& key, const wchar_t* layerDefault);
    void flagAsPerLayer(const std::wstring& key, bool layerDefault);
    void flagAsPerLayer(const std::wstring& key, double layerDefault);
    void flagAsPerLayer(const std::wstring& key, std::int32_t layerDefault);

    OptionAnnotator option(const std::wstring& key);

private:
    EncoderInfoBuilder& builder;
    AnnotationBuilder annotationBuilder;
};

} // namespace moxx
