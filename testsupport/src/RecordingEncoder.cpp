/*
 * A geometry encoder that notes the calls made on it and can refuse or fail on request. Its
 * factory and the encoders created by it share one script: the test fills in which indices to
 * refuse or fail, and the encoders append to the script's journal. Each line starts with the
 * encoder's ID, so encoders that share a journal can be told apart and their calls compared in
 * order.
 */
#include "testsupport/RecordingEncoder.h"

#include "mox/AttributeMap.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/ExtensionManager.h"

#include <stdexcept>

namespace testsupport {

namespace {

// Describes a geometry encoder with an empty set of default options. The options builder is
// released with destroy() once the map has been made from it.
const mox::EncoderInfo* describe(const std::wstring& id) {
    moxx::EncoderInfoBuilder builder;
    builder.setType(mox::CT_GEOMETRY);
    builder.setID(id);
    builder.setName(L"Recording encoder");
    builder.setDescription(L"Records the calls of the generate driver.");
    mox::AttributeMapBuilder* options = mox::AttributeMapBuilder::create();
    builder.setDefaultOptions(options->createAttributeMap());
    options->destroy();
    return builder.createAndReset();
}

} // namespace

RecordingEncoder::RecordingEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks,
                                   std::shared_ptr<EncoderScript> script)
    : moxx::GeometryEncoder(id, options, callbacks), script(std::move(script)) {}

RecordingEncoder::~RecordingEncoder() = default;

void RecordingEncoder::init(moxx::GenerateContext&) {
    script->journal->push_back(getID() + L" init");
}

bool RecordingEncoder::validate(moxx::GenerateContext&, std::size_t i) const {
    // Noted before the answer is worked out, so a refused index shows up in the journal too. An
    // encoder with the ID X asked about index 2 writes "X validate 2".
    script->journal->push_back(getID() + L" validate " + std::to_wstring(i));
    return script->refuse.count(i) == 0;
}

void RecordingEncoder::encode(moxx::GenerateContext& context, std::size_t i) {
    script->journal->push_back(getID() + L" encode " + std::to_wstring(i));
    // The journal already has the line for this call when it throws, and onEncode is not run for a
    // failing index.
    if (script->failEncode.count(i) != 0)
        throw std::runtime_error("encode failed");
    // The hook is optional. It gets the generate context, so a test can act from inside the encode
    // call, and what it throws leaves encode as well.
    if (script->onEncode)
        script->onEncode(context, i);
}

void RecordingEncoder::finish(moxx::GenerateContext&) {
    script->journal->push_back(getID() + L" finish");
}

RecordingEncoderFactory::RecordingEncoderFactory(const std::wstring& id, std::shared_ptr<EncoderScript> script)
    : moxx::EncoderFactory(describe(id)), script(std::move(script)) {}

moxx::Encoder* RecordingEncoderFactory::create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const {
    // Every encoder gets the same script object, not a copy, so a journal goes on growing over
    // several encoders of one factory.
    return new RecordingEncoder(getID(), options, callbacks, script);
}

void registerRecordingEncoder(const std::wstring& id, std::shared_ptr<EncoderScript> script) {
    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    // A library shut down earlier in this process does not start again: such tests run one per
    // process, as ctest runs them.
    if (manager == nullptr)
        throw std::logic_error("registerRecordingEncoder: the library is not started (a library shut down in this "
                               "process does not start again; run one such test per process, as ctest does)");
    manager->addFactory(new RecordingEncoderFactory(id, std::move(script)));
}

} // namespace testsupport
