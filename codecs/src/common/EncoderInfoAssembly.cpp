/*
 * Turns an encoder's description and hooks into one finished EncoderInfo. A single builder takes
 * the plain fields, the defaults, the validator, the annotations and the optional initial-shape
 * attributes before create produces the result. Shared rows go in ahead of the codec's own, so a
 * hook that sets the same key acts on top of the shared value. Default flags and annotation flags
 * are independent: a shared row can have a default without being annotated.
 */
#include "common/EncoderInfoAssembly.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"
#include "moxx/OptionStates.h"

namespace common {

namespace {

namespace o = options;

void setSharedDefaults(mox::AttributeMapBuilder& defaults, const SharedOptionRows& shared) {
    if (shared.errorFallback)
        defaults.setBool(o::errorFallbackKey().c_str(), true);
    if (shared.applicationNameVersion) {
        defaults.setString(o::applicationNameKey().c_str(), o::applicationNameDefault().c_str());
        defaults.setString(o::applicationVersionKey().c_str(), o::applicationVersionDefault().c_str());
    }
    if (shared.applicationString)
        defaults.setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    if (shared.applicationVendor)
        defaults.setString(o::applicationVendorKey().c_str(), o::applicationVendorDefault().c_str());
}

void annotateHiddenGeneral(moxx::EncodeOptionsAnnotator& a, const std::wstring& key, const std::wstring& label,
                           const std::wstring& description, double order) {
    a.setLabel(key, label);
    a.setDescription(key, description);
    a.setOrder(key, order);
    // The group is passed both as its title, looked up in the groups table, and as its number.
    a.setGroup(key, o::groups().getValueById(o::GROUP_GENERAL), o::GROUP_GENERAL);
    a.flagAsHidden(key);
}

void annotateShared(moxx::EncodeOptionsAnnotator& a, const SharedOptionRows& shared) {
    if (shared.annotateErrorFallback)
        o::annotateErrorFallback(a);
    if (shared.annotateApplicationNameVersion) {
        annotateHiddenGeneral(a, o::applicationNameKey(), o::applicationNameLabel(), o::applicationNameDescription(),
                              0.101);
        annotateHiddenGeneral(a, o::applicationVersionKey(), o::applicationVersionLabel(),
                              o::applicationVersionDescription(), 0.102);
    }
}

} // namespace

const mox::EncoderInfo* assembleEncoderInfo(const EncoderDescription& description, const EncoderInfoHooks& hooks) {
    moxx::EncoderInfoBuilder info;
    info.setType(description.type);
    info.setID(description.id);
    info.setName(description.name);
    info.setDescription(description.description);
    info.setExtensions(moxx::FileExtensions(description.extensions));
    info.setIcon(description.icon);
    if (description.hasMerit)
        info.setMerit(1.0);
    // The holder owns the defaults builder, so no path out of the function has to destroy it by
    // hand.
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> defaults(mox::AttributeMapBuilder::create());
    setSharedDefaults(*defaults, description.shared);
    // This hook and annotate are called without a test, and calling an empty std::function throws,
    // so an encoder must set both. Only declareInitialShapeAttributes may stay empty.
    hooks.buildDefaults(*defaults);
    info.setValidator(hooks.validator);
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        // The inner block ends the annotator's life before the builder is used again below.
        moxx::EncodeOptionsAnnotator annotator(info);
        annotateShared(annotator, description.shared);
        hooks.annotate(annotator);
    }
    if (hooks.declareInitialShapeAttributes)
        hooks.declareInitialShapeAttributes(info);
    return info.create();
}

} // namespace common
