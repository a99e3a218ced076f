/*
 * Compares the attributes of an initial shape with those an encoder's description declares. The
 * constructor reads the description once and sorts its keys into two lists; validate then runs the
 * same check over both, and the mandatory list alone decides the result. The lists do not change
 * after construction.
 */
#pragma once

#include "common/EncoderHelpers.h"
#include "mox/Attributable.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "moxx/Encoder.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/MOXUtils.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace common {

// Base of the library's geometry and material encoders: before an initial shape is encoded it
// checks the initial-shape attributes that the encoder's own description declares. Mandatory
// ones ("@Mandatory") must be there with their type; the others are checked too, but a failure
// there is only logged.
template <typename T> class EncoderBase : public moxx::GeometryEncoder {
public:
    // Holds the type the description declares, to be compared with the type found on the shape.
    struct AttributeEntry {
        std::wstring key;
        mox::Attributable::PrimitiveType type;
    };
    using AttributeList = std::vector<AttributeEntry>;
    // Selects the log level and the wording of the messages; the checks themselves are the same
    // for both kinds.
    enum Kind { MANDATORY, OPTIONAL };

    EncoderBase(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
        : moxx::GeometryEncoder(id, options, callbacks), info(mox::createEncoderInfo(id.c_str(), nullptr)) {
        collectInitialShapeAttributes(mandatory, optional);
    }
    ~EncoderBase() override = default;

    // A shape without an attribute map is refused even if the encoder declares no attributes. The
    // shape pointer is used unchecked, so the index must name a shape of the context.
    bool validate(moxx::GenerateContext& context, std::size_t initialShapeIndex) const override {
        const mox::AttributeMap* attributes = context.getInitialShape(initialShapeIndex)->getAttributeMap();
        if (attributes == nullptr)
            return false;
        const bool result = checkInitialShapeAttributes(*attributes, mandatory, MANDATORY);
        // Called for its warnings alone; the result is dropped so that an optional attribute
        // cannot refuse the shape.
        checkInitialShapeAttributes(*attributes, optional, OPTIONAL);
        return result;
    }

    const AttributeList& getMandatoryAttributes() const { return mandatory; }
    const AttributeList& getOptionalAttributes() const { return optional; }

protected:
    // Can be null, as the constructor does not fail without a description. The object stays owned
    // by this encoder.
    const mox::EncoderInfo* getEncoderInfo() const { return info.get(); }

private:
    void collectInitialShapeAttributes(AttributeList& mandatoryList, AttributeList& optionalList) const {
        // Without a description both lists stay empty, and validate then accepts any shape that
        // has an attribute map.
        if (!info)
            return;
        std::size_t count = 0;
        const wchar_t* const* keys = info->getInitialShapeAttributeKeys(&count);
        for (std::size_t i = 0; keys != nullptr && i < count; ++i) {
            const std::wstring key = keys[i];
            AttributeEntry entry{key, info->getKeyType(key.c_str())};
            // The presence of the annotation is enough; its contents are not looked at.
            if (findAnnotation(*info, key, L"@Mandatory") != nullptr)
                mandatoryList.push_back(entry);
            else
                optionalList.push_back(entry);
        }
    }

    // Stops at the first failure, so a call logs at most one message. Attributes on the shape that
    // the list does not name are ignored.
    bool checkInitialShapeAttributes(const mox::AttributeMap& attributes, const AttributeList& list, Kind kind) const {
        if (list.empty())
            return true;
        const mox::LogLevel level = kind == MANDATORY ? mox::LOG_ERROR : mox::LOG_WARNING;
        std::size_t count = 0;
        const wchar_t* const* keys = attributes.getKeys(&count);
        // A quick refusal: two attributes cannot cover three distinct declared keys. Passing
        // proves little, since the count covers unrelated attributes too, so each key is still
        // looked up below.
        if (count < list.size()) {
            moxx::LogFormatter(level, kind == MANDATORY
                                          ? "%s: initial shape attributes: mandatory attribute count mismatch "
                                            "(mandatory %d > available %d)!"
                                          : "%s: initial shape attributes: optional attribute count mismatch "
                                            "(mandatory %d > available %d)!") %
                getID() % list.size() % count;
            return false;
        }
        // The keys are copied into strings because the map hands out character pointers, which
        // would compare by address and not by content.
        std::set<std::wstring> present;
        for (std::size_t i = 0; keys != nullptr && i < count; ++i)
            present.insert(keys[i]);
        for (const AttributeEntry& entry : list) {
            if (present.count(entry.key) == 0) {
                moxx::LogFormatter(level, kind == MANDATORY ? "%s: mandatory initial shape attribute '%s' is missing."
                                                            : "%s: optional initial shape attribute '%s' is missing.") %
                    getID() % entry.key;
                return false;
            }
            // The type is asked for only once the key is known to be present, so the answer for an
            // absent key does not matter.
            if (attributes.getType(entry.key.c_str()) != entry.type) {
                moxx::LogFormatter(level, kind == MANDATORY
                                              ? "%s: type mismatch for mandatory initial shape attribute '%s'"
                                              : "%s: type mismatch for optional initial shape attribute '%s'") %
                    getID() % entry.key;
                return false;
            }
        }
        return true;
    }

    moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo> info;
    AttributeList mandatory;
    AttributeList optional;
};

} // namespace common
