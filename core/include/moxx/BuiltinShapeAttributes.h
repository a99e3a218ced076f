#pragma once

#include "mox/API.h"
#include "moxx/BuiltinAttributes.h"

#include <string>
#include <vector>

namespace moxx {

// The builtin attributes of a shape, answered by name through key tables of virtual getters, so
// every implementation's getters answer. Keys compare whole and case-sensitively.
class MOX_CORE_API BuiltinShapeAttributes : public BuiltinAttributesGetters {
protected:
    BuiltinShapeAttributes();
    BuiltinShapeAttributes(const BuiltinShapeAttributes&);
    BuiltinShapeAttributes& operator=(const BuiltinShapeAttributes&) = default;
    ~BuiltinShapeAttributes() override;

    // The bool keys first, then the float and string keys.
    void fillBuiltinKeys(std::vector<std::wstring>& keys) const override;
    mox::Attributable::PrimitiveType getBuiltinType(const std::wstring& key) const override;
    bool getBuiltinBool(const std::wstring& key, bool& isBuiltin) const override;
    double getBuiltinFloat(const std::wstring& key, bool& isBuiltin) const override;
    const std::wstring& getBuiltinString(const std::wstring& key, bool& isBuiltin) const override;

public:
    // "trim.horizontal" and "trim.vertical".
    virtual bool getTrimHorizontal() const = 0;
    virtual bool getTrimVertical() const = 0;
};

} // namespace moxx
