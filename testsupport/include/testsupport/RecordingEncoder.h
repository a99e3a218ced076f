#pragma once

#include "moxx/Encoder.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace moxx {
class GenerateContext;
}

namespace testsupport {

// What a recording encoder does: every call is appended to the shared journal as
// "<id> init", "<id> validate <i>", "<id> encode <i>" or "<id> finish"; validate refuses the
// shapes in refuse; encode throws std::runtime_error "encode failed" for the shapes in
// failEncode and otherwise calls onEncode when set.
struct EncoderScript {
    std::shared_ptr<std::vector<std::wstring>> journal = std::make_shared<std::vector<std::wstring>>();
    std::set<std::size_t> refuse;
    std::set<std::size_t> failEncode;
    std::function<void(moxx::GenerateContext&, std::size_t)> onEncode;
};

class RecordingEncoder final : public moxx::GeometryEncoder {
public:
    RecordingEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks,
                     std::shared_ptr<EncoderScript> script);
    ~RecordingEncoder() override;

    void init(moxx::GenerateContext& context) override;
    bool validate(moxx::GenerateContext& context, std::size_t initialShapeIndex) const override;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

private:
    std::shared_ptr<EncoderScript> script;
};

// Makes recording encoders under id; their options must be an empty map.
class RecordingEncoderFactory final : public moxx::EncoderFactory {
public:
    RecordingEncoderFactory(const std::wstring& id, std::shared_ptr<EncoderScript> script);
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override;

private:
    std::shared_ptr<EncoderScript> script;
};

// Registers a recording encoder factory with the process-wide extension manager (started
// library), which owns it from then on.
void registerRecordingEncoder(const std::wstring& id, std::shared_ptr<EncoderScript> script);

} // namespace testsupport
