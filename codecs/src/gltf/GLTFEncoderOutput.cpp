/*
 * Hands the finished export to the output callbacks: image files, buffer files and the document
 * itself. Each one is opened, written and closed under a single handle, and a failure is logged
 * and thrown as a StatusException. When the callbacks report that a file already exists, it is
 * skipped and the export goes on. writeBufferFiles must run before writeDocumentFile, because it
 * sets the uris that the document then carries. Both need the vertex streams to be written
 * already, since the first buffer's bytes are read from there.
 */
#include "gltf/GLTFEncoder.h"

#include "common/EncoderHelpers.h"
#include "gltf/GLTFContainer.h"
#include "mox/Callbacks.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

namespace {

// Closes the block when the body throws, without looking at the answer, and lets the failure go on.
template <typename Body>
void closingOnFailure(mox::SimpleOutputCallbacks& output, std::uint64_t handle, const std::vector<std::size_t>* indices,
                      Body&& body) {
    // The body must not close the handle itself. The callers close it afterwards with closeBlock,
    // which checks the status; a failing close inside the body would be followed by a second one
    // here.
    try {
        body();
    } catch (...) {
        const bool any = indices != nullptr && !indices->empty();
        output.close(handle, any ? indices->data() : nullptr, any ? indices->size() : 0);
        throw;
    }
}

} // namespace

// Gives a handle to write to, nothing when the file exists and must be kept, or an exception.
// Callers must treat the empty result as a skip and not as an error.
std::optional<std::uint64_t> GLTFEncoder::openBlock(mox::ContentType type, const std::wstring& name, bool isImage) {
    State& s = *exportState;
    mox::Status status = mox::STATUS_OK;
    const std::uint64_t handle =
        output().open(getID().c_str(), type, name.c_str(), mox::SimpleOutputCallbacks::SE_NATIVE,
                      static_cast<mox::SimpleOutputCallbacks::OpenMode>(s.options.openMode), &status);
    // Tested before the general failure case, because an existing file is no error here. No handle
    // is passed on, so there is nothing to close.
    if (status == mox::STATUS_FILE_ALREADY_EXISTS) {
        moxx::LogWarning("Encoder '%s' : must not override, skipping write operation of '%s'.") % getID() % name;
        return std::nullopt;
    }
    if (status == mox::STATUS_OK)
        return handle;
    // A failed image passes on the status the callbacks gave; other files end as
    // STATUS_ENCODE_FAILED, with the original status only in the log text.
    if (isImage) {
        moxx::LogError("Encoder '%s' : failed to open texture file/block '%s'.") % getID() % name;
        throw moxx::StatusException(status);
    }
    std::wstring text;
    common::getStatusText(text, status);
    moxx::LogError("Encoder '%s' : failed to open file/block '%s': %s") % getID() % name % text;
    throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
}

// Leaves the handle open when it throws, so it has to be called inside closingOnFailure.
void GLTFEncoder::writeBlock(std::uint64_t handle, const std::wstring& name, const std::uint8_t* bytes,
                             std::size_t size) {
    if (output().write(handle, bytes, size) != mox::STATUS_OK) {
        moxx::LogError("Encoder '%s' : failed to write file/block '%s'.") % getID() % name;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }
}

// Buffers and the document pass the pending indices on closing, images do not. An empty list is
// passed as null with count 0.
void GLTFEncoder::closeBlock(std::uint64_t handle, const std::wstring& name, bool withIndices) {
    const std::vector<std::size_t>& indices = exportState->pendingIndices;
    const bool any = withIndices && !indices.empty();
    if (output().close(handle, any ? indices.data() : nullptr, any ? indices.size() : 0) != mox::STATUS_OK) {
        moxx::LogError("Encoder '%s' : failed to close file/block '%s'.") % getID() % name;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    }
}

void GLTFEncoder::writeImageFile(fx::gltf::Image& image, const std::wstring& name,
                                 const std::vector<std::uint8_t>& bytes) {
    const std::wstring fileName = name + L".png";
    // Set before opening, so the document refers to the file even when an existing one is kept.
    image.uri = util::StringUtils::toUTF8(fileName);
    const std::optional<std::uint64_t> handle = openBlock(mox::CT_TEXTURE, fileName, true);
    if (!handle)
        return;
    closingOnFailure(output(), *handle, nullptr, [&] { writeBlock(*handle, fileName, bytes.data(), bytes.size()); });
    closeBlock(*handle, fileName, false);
}

void GLTFEncoder::writeBufferFiles(fx::gltf::Document& document, bool isGLB) {
    State& s = *exportState;
    const fx::gltf::BufferBytes first = firstBufferBytes();
    // A GLB carries its first buffer inside the document file, so numbering starts at 1 there: of
    // two buffers only the second gets a .bin file. In JSON output each buffer gets one.
    for (std::size_t i = isGLB ? 1 : 0; i < document.buffers.size(); ++i) {
        fx::gltf::Buffer& buffer = document.buffers[i];
        const std::wstring name = documentName(L".bin", s.namespaces[State::NS_BUFFERS]);
        // A skipped file is still the document's data: the uri names it either way.
        buffer.uri = util::StringUtils::toUTF8(name);
        const std::optional<std::uint64_t> handle = openBlock(mox::CT_UNDEFINED, name, false);
        if (!handle)
            continue;
        // Buffer 0 was moved into the streams' block when they were written, so its own data no
        // longer holds the bytes. Later buffers still hold theirs.
        const fx::gltf::BufferBytes bytes =
            i == 0 ? first : fx::gltf::BufferBytes{buffer.data.data(), buffer.data.size()};
        closingOnFailure(output(), *handle, &s.pendingIndices,
                         [&] { writeBlock(*handle, name, bytes.data, bytes.size); });
        closeBlock(*handle, name, true);
    }
}

// Returns a view without copying. It is meaningful only after the streams are written, and only as
// long as they keep their block.
fx::gltf::BufferBytes GLTFEncoder::firstBufferBytes() const {
    const GLTFVertexStreams& streams = *exportState->streams;
    return {streams.data(), streams.size()};
}

void GLTFEncoder::writeDocumentFile(const fx::gltf::Document& document, const mox::AttributeMap* geometryReport,
                                    const mox::AttributeMap* materialReport, bool isGLB) {
    State& s = *exportState;
    const std::wstring name = documentName(isGLB ? L".glb" : L".gltf", s.namespaces[State::NS_DOCUMENTS]);
    const std::optional<std::uint64_t> handle = openBlock(mox::CT_GEOMETRY, name, false);
    if (!handle)
        return;
    // The reports and the document are written within one body, so a throw from any of them still
    // closes the handle with the pending indices.
    closingOnFailure(output(), *handle, &s.pendingIndices, [&] {
        const std::vector<std::size_t>& indices = s.pendingIndices;
        // Statistics need the open handle, so they are logged before the block is closed. The
        // geometry report goes with the pending indices, the material report without any.
        if (geometryReport != nullptr)
            output().logStats(*handle, indices.empty() ? nullptr : indices.data(), indices.size(), mox::CT_GEOMETRY,
                              geometryReport);
        if (materialReport != nullptr)
            output().logStats(*handle, nullptr, 0, mox::CT_MATERIAL, materialReport);
        // Passed separately because the document's first buffer no longer holds its own bytes.
        const fx::gltf::BufferBytes first = firstBufferBytes();
        if (isGLB)
            fx::gltf::writeDocumentBinary(document, output(), *handle, &first);
        else
            fx::gltf::writeDocumentText(document, output(), *handle, &first);
    });
    closeBlock(*handle, name, true);
}
