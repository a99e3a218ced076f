#pragma once

#include "common/EncoderBase.h"
#include "fbx/FBXEncodeState.h"
#include "fbx/file/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMapBuilder;
class SimpleOutputCallbacks;
} // namespace mox
namespace moxx {
class EncodeOptionsAnnotator;
}

// Writes the derived shapes as FBX files, binary or text: one file per memory budget or per
// initial shape.
class FBXEncoder final : public common::EncoderBase<FBXEncoder> {
public:
    // The output stream of one file over the host's callbacks: writes are collected in blocks
    // of 1024 bytes (a write that still holds 1024 bytes or more after topping up the block goes
    // on directly); positioning first drains the block, so positions are exact. Reports the
    // statistics entries at close.
    class MoxFbxStream final : public fbx::Stream {
    public:
        static constexpr std::size_t CAPACITY = 1024;

        MoxFbxStream(const std::wstring& encoderId, mox::SimpleOutputCallbacks& callbacks,
                     const std::vector<std::size_t>* indices, bool skipExisting);
        ~MoxFbxStream() override;

        int getState() override { return state; }
        // streamData: the output's wide name.
        bool open(void* streamData) override;
        bool close() override;
        bool flush() override;
        std::size_t write(const void* data, std::size_t size) override;
        std::size_t read(void* data, std::size_t size) override;
        int getReaderID() const override { return -1; }
        int getWriterID() const override { return -1; }
        void seek(std::int64_t offset, int origin) override;
        std::int64_t getPosition() const override;
        void setPosition(std::int64_t position) override;
        int getError() const override { return error ? 1 : 0; }
        void clearError() override { error = false; }

        bool isSkipped() const { return skipped; }
        std::size_t buffered() const { return fill; }
        std::vector<StatsEntry>& statistics() { return stats; }

    private:
        // Hands the buffered bytes to the callbacks; false (error set) on failure.
        bool drain();
        bool pass(const std::uint8_t* bytes, std::size_t size);

        std::vector<StatsEntry> stats;
        std::wstring encoderId;
        mox::SimpleOutputCallbacks* callbacks;
        std::uint64_t handle = 0;
        std::unique_ptr<std::uint8_t[]> buffer;
        std::size_t fill = 0;
        const std::vector<std::size_t>* indices;
        std::int32_t openMode;
        std::int32_t state = 2; // 0 closed, 1 open, 2 empty
        mutable bool error = false;
        bool skipped = false;
    };

    FBXEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~FBXEncoder() override;

    void init(moxx::GenerateContext& context) override;
    using common::EncoderBase<FBXEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    const FBXEncodeState* state() const { return encodeState.get(); }
    FBXEncodeState* state() { return encodeState.get(); }

    // The memory-budget test, in 64 bits: a budget of 0 or less never cuts a file.
    static bool budgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes);

    static void buildDefaultOptions(mox::AttributeMapBuilder& builder);
    static void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);

private:
    std::unique_ptr<FBXEncodeState> encodeState;
};
