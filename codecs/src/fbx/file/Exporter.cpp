/*
 * Drives one export from a scene to a stream: initialize opens the stream and keeps the settings,
 * then either export call builds a document, hands it to the binary or text writer and closes the
 * stream. Both export calls share exportDocument, and the open flag ties the steps together:
 * exporting needs it set, a second initialize is refused while it is, and the destructor closes
 * the stream if it still is. Failures come back as false with a status text.
 */
#include "fbx/file/Exporter.h"

#include "fbx/file/SceneDocument.h"
#include "fbx/file/Writer.h"

#include <ctime>

namespace fbx::out {

namespace {

const std::string SETTING = "Export|AdvOptGrp|Fbx|";

// Years count from 1900 and months from 0 in tm, so 125 and 0 become 2025 and 1. If the conversion
// fails, out is left as it was.
void localTimeStamp(int out[7]) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr)
        return;
    const int values[7] = {
        parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, 0};
    for (int i = 0; i < 7; ++i)
        out[i] = values[i];
}

} // namespace

bool IOSettings::getBoolProp(const std::string& key, bool fallback) const {
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
}

int writerIdForDescription(const std::string& description) {
    if (description == "FBX binary (*.fbx)")
        return BINARY_WRITER;
    if (description == "FBX ascii (*.fbx)")
        return ASCII_WRITER;
    return -1;
}

Exporter::~Exporter() {
    if (open)
        closeStream();
}

bool Exporter::fail(const std::string& text) {
    statusText = text;
    return false;
}

// The flag is cleared first, so that a failing close is not tried again by the destructor.
bool Exporter::closeStream() {
    open = false;
    return stream->close();
}

bool Exporter::initialize(Stream& target, void* streamData, int writerId, const IOSettings& ioSettings) {
    if (open)
        return fail("the exporter is initialized already");
    if (writerId != BINARY_WRITER && writerId != ASCII_WRITER)
        return fail("unknown writer id " + std::to_string(writerId));
    stream = &target;
    writer = writerId;
    settings = ioSettings;
    if (!stream->open(streamData))
        return fail("the output stream does not open");
    // Set only once the stream is open: after a failed open there is nothing to close, and
    // initialize may be called again.
    open = true;
    return true;
}

namespace {

// The objects' records, which hold the long arrays, freed a record a piece.
void dropObjectsInPieces(Document& document, const PieceRunner& pieces) {
    // Swapping with an empty vector releases the memory at once, where clear would keep the
    // capacity. Each piece touches a different child, so pieces do not share data.
    for (Record& record : document.records)
        if (record.name == "Objects")
            runPieces(pieces, record.children.size(),
                      [&](std::size_t k) { std::vector<Record>().swap(record.children[k].children); });
}

} // namespace

bool Exporter::exportScene(const Scene& scene) {
    return exportDocument(scene, nullptr);
}

bool Exporter::exportSceneTaking(Scene& scene) {
    return exportDocument(scene, &scene);
}

bool Exporter::exportDocument(const Scene& scene, Scene* taken) {
    if (!open)
        return fail("the exporter is not initialized");
    const bool binary = writer == BINARY_WRITER;
    DocumentOptions options;
    options.binary = binary;
    options.materials = settings.getBoolProp(SETTING + "Material", true);
    options.textures = settings.getBoolProp(SETTING + "Texture", true);
    // Text output never embeds media, whatever the setting says.
    options.embedMedia = binary && settings.getBoolProp(SETTING + "EMBEDDED", false);
    localTimeStamp(options.timeStamp);
    std::string reason;
    Document document = taken != nullptr ? buildDocumentTaking(*taken, options, pieces) : buildDocument(scene, options);
    const bool written =
        binary ? writeBinaryDocument(document, *stream, reason, pieces) : writeAsciiDocument(document, *stream, reason);
    // Closed before the result of the write is looked at, so a failed write closes the stream too.
    // Its reason then takes precedence over a failed close.
    const bool closed = closeStream();
    if (taken != nullptr)
        dropObjectsInPieces(document, pieces);
    if (!written)
        return fail(reason);
    if (!closed)
        return fail("closing the output stream failed");
    return true;
}

} // namespace fbx::out
