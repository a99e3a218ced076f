// One FBX file: the export settings, the output name, the exporter over a buffered stream into
// the host's callbacks, then the per-scene reset.
#include "fbx/FBXEncoder.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "fbx/file/Exporter.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeTasks.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"

#include <cstring>

namespace o = common::options;

// Keeps only a pointer to the indices, so the vector must stay alive and unchanged until close
// reads it. exportScene meets this by clearing the list in resetScene, after the exporter is gone.
FBXEncoder::MoxFbxStream::MoxFbxStream(const std::wstring& encoderId, mox::SimpleOutputCallbacks& callbacks,
                                       const std::vector<std::size_t>* indices, bool skipExisting)
    : encoderId(encoderId), callbacks(&callbacks), buffer(new std::uint8_t[CAPACITY]), indices(indices),
      openMode(skipExisting ? 1 : 0) {}

// Does not drain the buffer: close or flush has to run earlier for the last partial block to reach
// the callbacks.
FBXEncoder::MoxFbxStream::~MoxFbxStream() = default;

bool FBXEncoder::MoxFbxStream::open(void* streamData) {
    const auto* name = static_cast<const wchar_t*>(streamData);
    const wchar_t* shown = name != nullptr ? name : L"";
    // Starts as an error, so callbacks that leave the status untouched count as a failed open.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    handle = callbacks->open(encoderId.c_str(), mox::CT_GEOMETRY, name, mox::SimpleOutputCallbacks::SE_NATIVE,
                             static_cast<mox::SimpleOutputCallbacks::OpenMode>(openMode), &status);
    // Sets skipped besides error: exportScene sees the same failed open, but takes it as a
    // requested skip and does not throw.
    if (status == mox::STATUS_FILE_ALREADY_EXISTS) {
        error = true;
        skipped = true;
        moxx::LogWarning("Encoder '%s' : must not override, skipping write operation of '%s'.") % encoderId % shown;
        return false;
    }
    if (status != mox::STATUS_OK) {
        error = true;
        moxx::LogError("Encoder '%s' : failed to open file/block '%s'.") % encoderId % shown;
        return false;
    }
    state = 1;
    return true;
}

bool FBXEncoder::MoxFbxStream::pass(const std::uint8_t* bytes, std::size_t size) {
    if (callbacks->write(handle, bytes, size) != mox::STATUS_OK) {
        error = true;
        return false;
    }
    return true;
}

bool FBXEncoder::MoxFbxStream::drain() {
    if (fill == 0)
        return true;
    const std::size_t pending = fill;
    // Emptied before the bytes are passed on, so a block that fails is dropped rather than sent
    // twice, and the next write finds room in the buffer.
    fill = 0;
    return pass(buffer.get(), pending);
}

std::size_t FBXEncoder::MoxFbxStream::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Tops up the current block first. With 1000 bytes buffered and 2000 to write, 24 fill the
    // block, which is drained, and the remaining 1976 go on directly; with 500 to write, the
    // remaining 476 start the next block.
    const std::size_t n = std::min(CAPACITY - fill, size);
    std::memcpy(buffer.get() + fill, bytes, n);
    fill += n;
    if (fill == CAPACITY && !drain())
        return 0;
    // A rest above 0 means the block was filled and drained, so the buffer is empty here. Passing
    // bytes directly therefore keeps their order, and copying to the start of the buffer
    // overwrites nothing pending.
    const std::size_t rest = size - n;
    if (rest >= CAPACITY) {
        if (!pass(bytes + n, rest))
            return 0;
    } else if (rest > 0) {
        std::memcpy(buffer.get(), bytes + n, rest);
        fill = rest;
    }
    return size;
}

std::size_t FBXEncoder::MoxFbxStream::read(void*, std::size_t) {
    // The stream only writes, so a read is flagged as an error rather than looking like the end of
    // the data.
    error = true;
    return 0;
}

bool FBXEncoder::MoxFbxStream::flush() {
    return drain();
}

void FBXEncoder::MoxFbxStream::seek(std::int64_t offset, int origin) {
    // Buffered bytes belong at the position before the move. If they cannot be delivered, the
    // position is left where it is and error is already set.
    if (!drain())
        return;
    const auto to = origin == BEGIN     ? mox::SimpleOutputCallbacks::SO_BEGIN
                    : origin == CURRENT ? mox::SimpleOutputCallbacks::SO_CURRENT
                                        : mox::SimpleOutputCallbacks::SO_END;
    if (callbacks->seek(handle, offset, to) != mox::STATUS_OK)
        error = true;
}

std::int64_t FBXEncoder::MoxFbxStream::getPosition() const {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t position = callbacks->tell(handle, &status);
    if (status != mox::STATUS_OK)
        error = true;
    // The callbacks know only the bytes handed to them, so the buffered ones are added: a tell of
    // 4096 with 100 bytes buffered gives 4196. A failed tell still returns a number, so the caller
    // has to look at getError.
    return static_cast<std::int64_t>(position + fill);
}

void FBXEncoder::MoxFbxStream::setPosition(std::int64_t position) {
    if (!drain())
        return;
    if (callbacks->seek(handle, position, mox::SimpleOutputCallbacks::SO_BEGIN) != mox::STATUS_OK)
        error = true;
}

bool FBXEncoder::MoxFbxStream::close() {
    // Goes first because logStats needs the handle still open. Whatever the entries point to must
    // therefore live until this call.
    for (const StatsEntry& entry : stats)
        callbacks->logStats(handle, entry.indices, entry.count, entry.contentType, entry.map.get());
    // A failed drain does not return early, so the callbacks still get their close and the shape
    // indices.
    bool failed = !drain();
    const std::vector<std::size_t> none;
    const std::vector<std::size_t>& shapes = indices != nullptr ? *indices : none;
    if (callbacks->close(handle, shapes.empty() ? nullptr : shapes.data(), shapes.size()) != mox::STATUS_OK)
        failed = true;
    if (failed) {
        error = true;
        moxx::LogError("Encoder '%s' : failed to close file/block.") % encoderId;
        return false;
    }
    state = 0;
    return true;
}

namespace fbxencode {

// Needs a scene: the pointer is dereferenced unchecked, so encode calls buildScene first and
// finish tests for null.
void exportScene(FBXEncodeState& state, const std::wstring* initialShapeName) {
    const FBXEncodeOptions& opt = state.options;
    const std::string prefix = "Export|AdvOptGrp|Fbx|";
    fbx::out::IOSettings settings;
    settings.setBoolProp(prefix + "Material", opt.includeMaterials);
    // Follows the choice of texture coordinates and not includeMaterials, as a texture cannot be
    // placed on a mesh without them.
    settings.setBoolProp(prefix + "Texture", opt.textureCoordinates != o::UVS_NONE);
    settings.setBoolProp(prefix + "EMBEDDED", opt.embedTextures);
    settings.setBoolProp(prefix + "AsciiFbx", opt.fileType == FBXEncodeOptions::TEXT);
    for (const char* always : {"Shape", "Gobo", "Animation", "Global_Settings"})
        settings.setBoolProp(prefix + always, true);
    const int writer = fbx::out::writerIdForDescription(opt.fileType == FBXEncodeOptions::BINARY ? "FBX binary (*.fbx)"
                                                                                                 : "FBX ascii (*.fbx)");
    if (state.callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    FBXEncoder::MoxFbxStream stream(state.encoderId, *state.callbacks, &state.encodedShapeIndices, opt.skipExisting);
    // Has to happen before the exporter runs, since the stream reports these entries when it
    // closes.
    if (opt.writeLog)
        writeLogStatistics(state, stream.statistics());

    std::wstring fileName;
    const std::wstring suffix = L".fbx";
    common::makeUniqueName(fileName, opt.baseName, &suffix, opt.fileGranularity, state.fileCounter, initialShapeName,
                           state.names, state.outputFileNamespace);

    {
        // The inner block ends the exporter's life before resetScene destroys the manager and its
        // scene. The stream is declared outside it and so outlives the exporter that writes to it.
        fbx::out::Exporter exporter;
        // The runner holds a plain pointer to the request's tasks, which must outlive the
        // exporter. Without tasks no runner is set.
        if (state.encodeTasks != nullptr)
            exporter.setPieceRunner([tasks = state.encodeTasks](std::size_t count,
                                                                const std::function<void(std::size_t)>& piece) {
                tasks->run(count, piece);
            });
        // The cast only fits the untyped stream data parameter; MoxFbxStream::open reads the name
        // back as const wide characters.
        if (!exporter.initialize(stream, const_cast<wchar_t*>(fileName.c_str()), writer, settings)) {
            if (!stream.isSkipped()) {
                moxx::LogError("[fbx] Failed initializing exporter (error: %s), aborting.") % exporter.status();
                throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
            }
        } else if (!exporter.exportSceneTaking(*state.scene) && !stream.isSkipped()) {
            moxx::LogError("[fbx] Failed exporting (error: %s), aborting.") % exporter.status();
            throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
        }
    }
    // Also reached when the file was skipped: its shapes are dropped rather than carried into the
    // next file, and the counter moves on. If an exception left earlier during encode, the handler
    // there does the reset and the counter stays.
    state.resetScene();
    ++state.fileCounter;
}

} // namespace fbxencode
