/*
 * Turns an EncoderRow into the encoder description that CoreEncoderFactory hands to its base
 * class. The shared errorHandling default is set before the row's own options, and its enumerants
 * are annotated once the default options are in the builder.
 */
#include "core/moxx/encoders/CoreEncoderFactories.h"

#include "core/moxx/encoders/CoreEncoderBase.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/MOXUtils.h"

namespace CoreFactories {

namespace {

const mox::EncoderInfo* buildEncoderInfo(const EncoderRow& row) {
    moxx::EncoderInfoBuilder builder;
    builder.setType(row.type);
    builder.setID(row.id);
    builder.setName(row.name);
    builder.setDescription(row.description);

    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> options(mox::AttributeMapBuilder::create());
    CoreEncoderBase::addErrorHandlingOption(options);
    for (const OptionRow& option : row.options) {
        // The pointer alone selects the type: a row with a stringValue, even an empty one, sets a
        // string, so an int option must leave it null.
        if (option.stringValue != nullptr)
            options->setString(option.key, option.stringValue);
        else
            options->setInt(option.key, option.intValue);
    }
    builder.setDefaultOptions(options->createAttributeMap());

    moxx::EncodeOptionsAnnotator annotator(builder);
    CoreEncoderBase::annotateErrorHandlingOption(annotator);
    return builder.createAndReset();
}

} // namespace

CoreEncoderFactory::CoreEncoderFactory(const EncoderRow& row) : moxx::EncoderFactory(buildEncoderInfo(row)) {}

} // namespace CoreFactories
