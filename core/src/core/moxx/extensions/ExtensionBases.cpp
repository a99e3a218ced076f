#include "moxx/BuiltinAttributes.h"
#include "moxx/ComparableContent.h"

// The empty members of the comparable-content and builtin-attribute interfaces, defined once in
// the core so that every library links the same ones.
namespace moxx {

ComparableContent::ComparableContent() = default;
ComparableContent::~ComparableContent() = default;

BuiltinAttributes::BuiltinAttributes() = default;
BuiltinAttributes::BuiltinAttributes(const BuiltinAttributes&) = default;
BuiltinAttributes::~BuiltinAttributes() = default;

BuiltinAttributesGetters::BuiltinAttributesGetters() = default;
BuiltinAttributesGetters::BuiltinAttributesGetters(const BuiltinAttributesGetters&) = default;
BuiltinAttributesGetters::~BuiltinAttributesGetters() = default;

BuiltinAttributesSetters::BuiltinAttributesSetters() = default;
BuiltinAttributesSetters::BuiltinAttributesSetters(const BuiltinAttributesSetters&) = default;
BuiltinAttributesSetters::~BuiltinAttributesSetters() = default;

} // namespace moxx
