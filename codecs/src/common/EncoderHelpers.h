#pragma once

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "mox/EncoderInfo.h"
#include "mox/Status.h"
#include "moxx/NamePreparator.h"
#include "moxx/ReportingStrategy.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class Annotation;
}
namespace moxx {
class EncodePreparator;
class GenerateContext;
class Material;
class Reports;
} // namespace moxx

// Small helpers the library's encoders share.
namespace common {

// prefix + " (based on " + the core's full name with version + ", build date: " + build date +
// ")".
std::wstring createVersionText(const std::wstring& prefix);

// The offset of a local-offset mode: modes 1 and 2 (model centroid, model centroid bottom) from
// the box of everything the preparator holds, modes 3 and 4 (shape centroid, shape centroid
// bottom) from the initial shape's geometry with a context; every other mode, 1 and 2 without a
// preparator, and 3 and 4 without a context, give (0, 0, 0). A bottom centre takes the minimum in
// y. The caller decides the sign with which it applies the offset.
void computeOffset(const moxx::GenerateContext* context, std::size_t initialShapeIndex, std::int32_t mode,
                   moxx::EncodePreparator* preparator, std::array<double, 3>& out);

// base, then "_" + number (mode 0) or "_" + text (mode 1), then the suffix; legalised and made
// unique as a file name in the namespace.
void makeUniqueName(std::wstring& out, const std::wstring& base, const std::wstring* suffix, std::int32_t mode,
                    std::uint32_t number, const std::wstring* text, moxx::NamePreparator& preparator,
                    const moxx::NamePreparator::NamespaceInfoPtr& ns);

// The first annotation of the key whose name is exactly name, or null.
const mox::Annotation* findAnnotation(const mox::EncoderInfo& info, const std::wstring& key, const std::wstring& name);

// Passes the shape's reports to the host: booleans, then floats, then strings, each in order.
void forwardReports(mox::Callbacks& callbacks, const moxx::Reports& reports, std::size_t initialShapeIndex,
                    std::int32_t shapeID);

// The status's description as wide text.
void getStatusText(std::wstring& out, mox::Status status);

// Legalises name + suffix as a file name; when the result still ends with the suffix (and is
// longer), name becomes the result without it and the result is true. An empty suffix legalises
// the name alone.
bool legalizeKeepingSuffix(std::wstring& name, const std::wstring& suffix, moxx::NamePreparator& preparator);

// A validator's base-name step: the requested "baseName" (or its default) legalised keeping the
// suffix, and set on the builder whenever the suffix survives.
void legalizeBaseNameOption(const mox::AttributeMap* options, mox::AttributeMapBuilder& builder,
                            const std::wstring& suffix, moxx::NamePreparator& preparator);

// The usage code of a material texture slot (key index of MaterialTextureEnumerator, position).
std::int32_t textureUsageForSlot(std::int32_t keyIndex, std::uint64_t position);
double getTextureSlotTu(const moxx::Material& material, std::int32_t keyIndex, std::uint64_t position);
double getTextureSlotTv(const moxx::Material& material, std::int32_t keyIndex, std::uint64_t position);
double getTextureSlotSu(const moxx::Material& material, std::int32_t keyIndex, std::uint64_t position);
double getTextureSlotSv(const moxx::Material& material, std::int32_t keyIndex, std::uint64_t position);
double getTextureSlotRw(const moxx::Material& material, std::int32_t keyIndex, std::uint64_t position);

// Reports nothing: both getters answer the same empty pointer.
class NotReportingStrategy final : public moxx::ReportingStrategy {
public:
    const std::shared_ptr<moxx::Reports>& getReports() const override;
    const std::shared_ptr<moxx::Reports>& getShapeReports(std::uint32_t shapeID) const override;
};

} // namespace common
