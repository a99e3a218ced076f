/*
 * Turns a COLLADA document from a stream into one geometry appended to the results. The whole text
 * is read, converted to UTF-8, repaired and checked, and the same bytes are then loaded twice by
 * one loader into one writer. The first load collects and settles the version, the second builds;
 * the geometry is made from the writer afterwards. The order matters, because each step relies on
 * the text or state left by the one before.
 */
#include "collada/ColladaDecoder.h"

#include "collada/AccessorCheck.h"
#include "collada/ArrayCountCheck.h"
#include "collada/DocumentEncodingConversion.h"
#include "collada/ExtraDataCallbackHandler.h"
#include "collada/FixedSizeValueCheck.h"
#include "collada/MarkupLimits.h"
#include "collada/MeshSourceCheck.h"
#include "collada/MeshVertexCheck.h"
#include "collada/OCDAEImportWriter.h"
#include "collada/ParseStopCheck.h"
#include "collada/RequiredAttributeCheck.h"
#include "collada/SamplerSourceCheck.h"
#include "collada/TextureReferenceRepair.h"
#include "collada/ValidationErrorHandler.h"
#include "collada/WellFormedCheck.h"
#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/LogFormatter.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include <COLLADASaxFWLLoader.h>

#include <iterator>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace {

// The loader fills its parser tables lazily behind an unsynchronised flag, so two first loads
// at once race; one decode's two loads hold this lock.
std::mutex& loaderLock() {
    // One lock for the whole process, created on first use, which the language makes thread-safe.
    static std::mutex lock;
    return lock;
}

const int COLLADA_OBJECT_FLAGS = 383;

// The loader takes the document's length as an int.
const std::size_t MAX_DOCUMENT_BYTES = static_cast<std::size_t>(std::numeric_limits<int>::max());

// Stream buffer iterators take the characters as they are, without skipping white space, so the
// checks see the full text.
std::string readAll(std::istream& stream) {
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Each optional part closes the quote of the part before it and opens its own, and the URI part
// closes the last. With no errors or warnings the text is: ColladaDecoder exception occurred:
// 'what'; uri = address.
[[noreturn]] void failFirstLoad(const std::string& what, const std::string& errors,
                                const collada::OCDAEImportWriter& writer, const std::string& uriText) {
    std::string message = "ColladaDecoder exception occurred: '" + what;
    if (!errors.empty())
        message += "'; collada errors: '" + errors;
    // The exception ends the decode before the writer's warnings reach the caller's string, so
    // they travel in the message.
    const std::wstring warned = writer.collectWarnings();
    if (!warned.empty())
        message += "'; collada warnings: '" + util::StringUtils::toUTF8(warned);
    message += "'; uri = " + uriText;
    throw std::runtime_error(message);
}

const char* const VERSION_ERROR = "cannot read COLLADA files other than versions 1.4.x and 1.5.0";

} // namespace

ColladaDecoder::ColladaDecoder() = default;
ColladaDecoder::~ColladaDecoder() = default;

// The geometry is appended as the last step, so a decode that throws leaves results as they were.
// Warnings are added to the caller's text, not put in its place.
void ColladaDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream,
                            mox::Cache* cache, const std::wstring& key, const moxx::ResolveMap* resolveMap,
                            std::wstring& warnings) {
    std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    // Done before uriText is made, so messages, the loader and the geometry use the address
    // without its query. The writer still gets the original key.
    if (uri->hasQuery()) {
        uri = moxx::URIUtils::removeQuery(uri);
        moxx::LogWarning("Collada decoder removed query from URI prior to decoding.");
    }
    const std::string uriText = util::StringUtils::toUTF8(uri->getWideString());

    std::string document = readAll(stream);
    // Before every check: they read the bytes the loader gets.
    if (const std::optional<std::string> problem = collada::convertToUtf8(document, MAX_DOCUMENT_BYTES))
        throw std::runtime_error("failed to load COLLADA file at URI '" + uriText + "': " + *problem);
    // Before the repair: it parses the document too.
    if (const std::optional<std::string> problem = collada::findMarkupLimitProblem(document))
        throw std::runtime_error("failed to load COLLADA file at URI '" + uriText + "': " + *problem);
    // Changes the text in place; the checks below and both loads work on the repaired version.
    collada::repairTextureReferences(document);
    // The repair may have grown the text.
    if (document.size() > MAX_DOCUMENT_BYTES)
        throw std::runtime_error("failed to load COLLADA file at URI '" + uriText + "': document too large");
    // The checks after the well-formedness check see a COLLADA document only once it is well-formed.
    for (const auto check :
         {collada::findArrayCountProblem, collada::findSamplerSourceProblem, collada::findMeshVertexProblem,
          collada::findAccessorProblem, collada::findFixedSizeValueProblem, collada::findParseStopProblem,
          collada::findWellFormednessProblem, collada::findRequiredAttributeProblem, collada::findMeshSourceProblem})
        if (const std::optional<std::string> problem = check(document))
            throw std::runtime_error("failed to load COLLADA file at URI '" + uriText + "': " + *problem);

    // The handlers are declared before the loader that is given their addresses, so they are
    // destroyed after it.
    collada::ValidationErrorHandler errorHandler;
    collada::ExtraDataCallbackHandler extraData;
    COLLADASaxFWL::Loader loader(&errorHandler);
    // One writer serves both loads, so what the first pass collects is still there when the second
    // one builds.
    collada::OCDAEImportWriter writer(key, resolveMap, cache, uriText);
    loader.setObjectFlags(COLLADA_OBJECT_FLAGS);
    writer.setPass(collada::ImportPass::COLLECT);

    bool built = false;
    {
        // Held across both loads and released at the end of the block, also when something throws.
        // Building the geometry afterwards runs without it.
        std::lock_guard<std::mutex> hold(loaderLock());
        bool loaded = false;
        try {
            // An empty buffer would make the loader open the URI from disk instead.
            if (!document.empty())
                loaded = loader.loadDocument(uriText, document.data(), static_cast<int>(document.size()), &writer);
            // A failure the writer kept during the load is raised first, so its cause is reported
            // rather than a version or load error that follows from it.
            writer.rethrowPendingFailure();
            // The loader sets its version only on meeting a COLLADA root, which always delivers
            // the asset; without it the version is stale.
            const COLLADASaxFWL::COLLADAVersion version =
                writer.sawGlobalAsset() ? loader.getCOLLADAVersion() : COLLADASaxFWL::COLLADA_UNKNOWN;
            if (version == COLLADASaxFWL::COLLADA_14)
                moxx::LogInfo("detected collada version 1.4.x");
            else if (version == COLLADASaxFWL::COLLADA_15)
                moxx::LogInfo("detected collada version 1.5.0");
            else
                throw std::invalid_argument(VERSION_ERROR);
        } catch (const std::exception& e) {
            // The version error thrown just above also lands here and leaves as a runtime_error,
            // with parser errors and warnings attached.
            failFirstLoad(e.what(), errorHandler.errors(), writer, uriText);
        } catch (...) {
            failFirstLoad("unknown", errorHandler.errors(), writer, uriText);
        }
        // Both conditions are needed: the handler may hold errors although the load returned true,
        // and a load can fail without leaving any text.
        if (!errorHandler.errors().empty() || !loaded)
            throw std::runtime_error("failed to load COLLADA file at URI '" + uriText + "': " + errorHandler.errors());

        // The pass must change before the second load. The extra data handler is registered only
        // now, so it takes no part in the first load.
        writer.setPass(collada::ImportPass::BUILD);
        if (!loader.registerExtraDataCallbackHandler(&extraData))
            throw std::runtime_error("failed to register extra data handler");
        // Exceptions from here on are not wrapped by failFirstLoad and reach the caller as they
        // are.
        built = loader.loadDocument(uriText, document.data(), static_cast<int>(document.size()), &writer);
        writer.rethrowPendingFailure();
    }
    // A second load that returns false with no pending failure ends the decode without a geometry
    // and without an exception.
    if (!built)
        return;

    std::shared_ptr<moxx::GeometryBuilder> builder = writer.buildGeometry();
    // Added before the geometry is created, so that the error message below includes them.
    if (writer.hasWarnings())
        warnings += L" " + writer.collectWarnings();
    builder->setURI(uri);
    // Has to come between the second load, which feeds the handler, and createShared, which makes
    // the geometry from the builder.
    extraData.applyExtraAttributes(*builder);
    std::shared_ptr<moxx::Geometry> geometry;
    try {
        geometry = builder->createShared(&warnings);
    } catch (const std::exception&) {
        // The message carries the collected warnings instead of the caught exception's own text.
        throw std::runtime_error(
            util::StringUtils::toUTF8(L"COLLADA decoder: could not create geometry, warnings: " + warnings));
    }
    results.push_back(geometry);
}
