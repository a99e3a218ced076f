/*
 * Decodes an FBX stream into content objects: the reader fills a scene, the scene is brought to
 * metres and OpenGL axes, and the converter turns it into geometry. A failed initialization
 * throws, while a failed import only adds a warning and carries on with the scene as it is.
 * Warnings gather in the converter and reach the caller at the end.
 */
#include "fbx/FBXDecoder.h"

#include "fbx/FBXSceneConverter.h"
#include "fbx/FBXStreamReader.h"
#include "fbx/file/Reader.h"
#include "fbx/file/Scene.h"

#include "moxx/LogFormatter.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include <filesystem>
#include <random>
#include <stdexcept>

namespace {

// The temporary directory joined with a random "xxxx-xxxx-xxxx-xxxx" name; never created here.
std::filesystem::path extractionFolderPath() {
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device seed;
    std::mt19937 random(seed());
    // Both bounds are inclusive, so the 16 hex digits are covered and the array's terminator is
    // never picked.
    std::uniform_int_distribution<int> digit(0, 15);
    std::string name = "%%%%-%%%%-%%%%-%%%%";
    for (char& c : name)
        if (c == '%')
            c = HEX[digit(random)];
    return std::filesystem::temp_directory_path() / name;
}

// Embedded media are never written, so the folder only exists when something else made it.
void removeFolder(const std::filesystem::path& folder) {
    // The error_code overloads report failures without throwing a filesystem_error, which matters
    // because this runs while another exception is being handled. A failed removal is silently
    // ignored.
    std::error_code error;
    if (std::filesystem::exists(folder, error))
        std::filesystem::remove_all(folder, error);
}

} // namespace

void FBXDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                        const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) {
    std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    if (uri->hasQuery()) {
        uri = moxx::URIUtils::removeQuery(uri);
        moxx::LogWarning("FBX decoder removed query from URI prior to decoding.");
    }
    const std::filesystem::path folder = extractionFolderPath();
    fbx::Reader reader;
    reader.setEmbeddingExtractionFolder(folder.string());

    // The length is measured by seeking to the end; a failed tellg gives -1, which becomes 0. The
    // state is cleared before seeking back, since a stream in a failed state would refuse to move.
    // Reading starts at the beginning, wherever the stream stood on entry.
    stream.seekg(0, std::ios::end);
    const std::int64_t length = std::max<std::int64_t>(0, static_cast<std::int64_t>(stream.tellg()));
    stream.clear();
    stream.seekg(0, std::ios::beg);
    FBXStreamReader adaptor(stream, length, fbx::Reader::FBX_READER_ID);
    if (!reader.initialize(adaptor)) {
        const std::string message = "FBXDecoder: An error occurred during file initialization: " + reader.error();
        moxx::LogError("FBXDecoder: An error occurred during file initialization: %1%") % reader.error();
        removeFolder(folder);
        // The quote opened here is closed either by the warnings part, which opens its own, or by
        // the uri part at the end. The warnings quoted are those the caller passed in.
        std::string text = "FBXDecoder exception occurred: '" + message;
        if (!warnings.empty())
            text += "'; fbx warnings: '" + util::StringUtils::toUTF8(warnings);
        throw std::runtime_error(text + "'; uri = " + uri->getUTF8String());
    }

    FBXSceneConverter converter(key, resolveMap, cache);
    fbx::Scene scene;
    if (!reader.import(scene)) {
        // The scene stays as far as it came; usually that is nothing.
        converter.warnings.push_back(L"FBX decoder: import failed: " + util::StringUtils::toOSWide(reader.error()));
        moxx::LogWarning("FBX decoder: import failed: %1%") % reader.error();
    }
    for (const std::string& note : scene.warnings()) {
        converter.warnings.push_back(util::StringUtils::toOSWide(note));
        moxx::LogWarning("%1%") % note;
    }
    // Both conversions must come before convertScene, which reads the scene in its final units and
    // axes.
    scene.convertUnitsToMetres();
    scene.convertAxesToOpenGL();

    converter.extractionFolder = folder.string();
    converter.extractionFolderName = folder.filename().string();
    converter.sourcePath =
        util::StringUtils::toUTF8(moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key)->getLocationString());
    // The folder is removed on failure as well as on success, and the exception travels on
    // unchanged.
    try {
        converter.convertScene(scene);
        converter.buildGeometry(results);
    } catch (...) {
        removeFolder(folder);
        throw;
    }
    removeFolder(folder);

    // Joined only now, so that warnings the converter adds during its work are included. Each ends
    // in a newline, and the result replaces the caller's text, leaving it empty when there were
    // none.
    std::wstring joined;
    for (const std::wstring& w : converter.warnings)
        joined += w + L"\n";
    warnings = joined;
    moxx::LogInfo("FBXDecoder::decode done");
}
