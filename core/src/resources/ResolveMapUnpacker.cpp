#include "resources/ResolveMapUnpacker.h"

#include "moxx/LogFormatter.h"
#include "moxx/ResolveMapProvider.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URIUtils.h"
#include "resources/BackendSupport.h"
#include "util/MimeTypes.h"
#include "util/common/StringUtils.h"

#include <fstream>

namespace fs = std::filesystem;

namespace resources {

namespace {

bool isEntryPathCharacter(wchar_t c) {
    return c == L'-' || c == L'_' || c == L'.' || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
           (c >= L'0' && c <= L'9') || c == L'/';
}

bool isSuffixCharacter(wchar_t c) {
    return c != L'/' && isEntryPathCharacter(c);
}

template <typename Keep> std::wstring replaceOthers(std::wstring text, Keep keep) {
    for (wchar_t& c : text)
        if (!keep(c))
            c = L'_';
    return text;
}

// Entry path characters only, and no path component beginning with a dot (the first one
// included, so that neither "." nor ".." survives as a component).
std::wstring cleanPath(const std::wstring& path) {
    std::wstring text = replaceOthers(path, isEntryPathCharacter);
    for (std::size_t at = text.find(L"/."); at != std::wstring::npos; at = text.find(L"/.", at + 1))
        text[at + 1] = L'_';
    if (!text.empty() && text[0] == L'.')
        text[0] = L'_';
    return text;
}

// Splits the last "/"-separated component into stem and extension (from its last dot, when
// that dot is not its first character).
struct PathParts {
    std::wstring parent; // with its trailing "/", or empty
    std::wstring stem;
    std::wstring extension;
};

PathParts splitPath(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'/');
    PathParts parts;
    parts.parent = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0) {
        parts.stem = name;
    } else {
        parts.stem = name.substr(0, dot);
        parts.extension = name.substr(dot);
    }
    return parts;
}

std::wstring lastComponent(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

fs::path narrowPath(const std::wstring& text) {
    return fs::path(util::StringUtils::toOSNarrow(text));
}

// The target below the unpack directory, lexically normalised; null when it leaves the folder.
bool isBelow(const fs::path& target, const fs::path& directory) {
    const fs::path relative = target.lexically_relative(directory);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

struct StreamReturn {
    moxx::StreamAdaptor& adaptor;
    std::istream* stream;
    ~StreamReturn() { adaptor.destroyStream(stream); }
};

[[noreturn]] void failCopy(mox::Status status, const std::shared_ptr<moxx::URI>& uri, const fs::path& target,
                           const char* cause) {
    moxx::LogError("Could not unpack '%1%' to '%2%': %3%.") % uri % target.string() % cause;
    throw moxx::StatusException(status);
}

} // namespace

ResolveMapUnpacker::ResolveMapUnpacker(const wchar_t* unpackDirectory, mox::ResolveMapBuilder* builder)
    : unpackDirectory(unpackDirectory), builder(builder) {}

ResolveMapUnpacker::~ResolveMapUnpacker() {
    if (builder != nullptr)
        builder->destroy();
}

void ResolveMapUnpacker::visitString(const wchar_t* key, const wchar_t* value) {
    if (value == nullptr)
        return;
    const std::shared_ptr<moxx::URI> file = extract(moxx::URI::create(value));
    const mox::Status status = builder->addEntry(key, file->getWideString().c_str(), 1);
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
}

std::shared_ptr<moxx::URI> ResolveMapUnpacker::extract(const std::shared_ptr<moxx::URI>& uri) {
    if (uri) {
        const auto known = extracted.find(uri->getWideString());
        if (known != extracted.end())
            return known->second;
    }
    if (!uri || !uri->isValid()) {
        moxx::LogError("Cannot extract from invalid URI '%1%'.") % uri;
        throw moxx::StatusException(mox::STATUS_INVALID_URI);
    }
    const std::wstring relative = relativePath(uri, 0);
    // Joined as text: an absolute relative part must not replace the directory.
    const fs::path directory = narrowPath(unpackDirectory).lexically_normal();
    const fs::path target =
        fs::path(narrowPath(unpackDirectory).string() + "/" + narrowPath(relative).string()).lexically_normal();
    if (!isBelow(target, directory)) {
        moxx::LogError("Cannot unpack '%1%': its target '%2%' lies outside the unpack directory.") % uri %
            target.string();
        throw moxx::StatusException(mox::STATUS_INVALID_URI);
    }
    extractToFile(uri, target);

    std::wstring text = util::StringUtils::toOSWide(target.string());
    for (wchar_t& c : text)
        if (c == L'\\')
            c = L'/';
    // "?" and "#" of the directory's name would start a query or fragment.
    std::wstring encoded;
    for (wchar_t c : moxx::URIUtils::percentEncode(text)) {
        if (c == L'?')
            encoded += L"%3F";
        else if (c == L'#')
            encoded += L"%23";
        else
            encoded += c;
    }
    std::shared_ptr<moxx::URI> file = moxx::URIUtils::createFileURI(encoded);
    if (!file->isValid()) {
        moxx::LogError("Failed to create a valid file URI for temporary file '%s'") %
            util::StringUtils::toOSNarrow(text);
        throw moxx::StatusException(mox::STATUS_INVALID_URI);
    }
    extracted[uri->getWideString()] = file;
    return file;
}

std::wstring ResolveMapUnpacker::relativePath(const std::shared_ptr<moxx::URI>& uri, int depth) {
    if (!uri->isComposite()) {
        if (depth == 0) {
            moxx::LogError("Cannot unpack non-composite URI '%1%'") % uri->getUTF8String();
            throw moxx::StatusException(mox::STATUS_INVALID_URI);
        }
        // The container file: its name, cleaned like entry paths.
        return cleanPath(lastComponent(uri->getPath()));
    }
    const std::wstring container = relativePath(uri->getNestedURI(), depth + 1);
    std::wstring entry = cleanPath(uri->getPath());
    if (depth > 0)
        entry = nestedContainerName(entry);
    std::wstring path = container;
    if (entry.empty() || entry[0] != L'/')
        path += L'/';
    path += entry;

    if (uri->hasQuery())
        path = insertSuffix(path, L"_" + replaceOthers(uri->getQuery(), isSuffixCharacter));
    if (uri->hasFragment()) {
        path = insertSuffix(path, L"_" + replaceOthers(uri->getFragment(), isSuffixCharacter));
        const std::wstring mimeType = uri->getFragmentValue(L"mimetype");
        if (!mimeType.empty()) {
            const PathParts parts = splitPath(path);
            path = parts.parent + parts.stem + util::StringUtils::toOSWide(util::mimeTypeToFileExtension(mimeType));
        }
    }
    if (depth == 0) {
        const PathParts parts = splitPath(path);
        path = uniqueName(usedNames, parts.parent + parts.stem) + parts.extension;
    }
    return path;
}

void ResolveMapUnpacker::extractToFile(const std::shared_ptr<moxx::URI>& uri, const fs::path& target) {
    fs::create_directories(target.parent_path());
    const std::shared_ptr<moxx::StreamAdaptor> adaptor = requireManager().createStreamAdaptor(uri);
    if (!adaptor)
        throw moxx::StatusException(mox::STATUS_STREAM_ADAPTOR_NOT_FOUND);
    std::istream* stream = adaptor->createStream(uri);
    if (stream == nullptr)
        failCopy(mox::STATUS_FILE_READ_FAILED, uri, target, "no stream");
    const StreamReturn handBack{*adaptor, stream};
    if (stream->fail() || stream->bad())
        failCopy(mox::STATUS_FILE_READ_FAILED, uri, target, "the stream failed to open");

    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out)
        failCopy(mox::STATUS_COULD_NOT_OPEN_FILE, uri, target, "the file cannot be opened");
    char chunk[65536];
    while (stream->good()) {
        stream->read(chunk, sizeof chunk);
        if (stream->gcount() > 0 && !out.write(chunk, stream->gcount())) {
            out.close();
            fs::remove(target);
            failCopy(mox::STATUS_FILE_WRITE_FAILED, uri, target, "writing failed");
        }
    }
    if (stream->bad() || !stream->eof()) {
        out.close();
        fs::remove(target);
        failCopy(mox::STATUS_FILE_READ_FAILED, uri, target, "the stream failed while reading");
    }
    out.close();
    if (out.fail()) {
        fs::remove(target);
        failCopy(mox::STATUS_FILE_WRITE_FAILED, uri, target, "writing failed");
    }
}

std::wstring ResolveMapUnpacker::uniqueName(UsedNames& usedNames, const std::wstring& base) {
    const std::wstring name = base.empty() ? std::wstring(L"unnamed") : base;
    const auto entry = usedNames.find(name);
    if (entry == usedNames.end()) {
        usedNames.emplace(name, 1);
        return name;
    }
    std::uint32_t i = entry->second;
    std::wstring candidate;
    do {
        candidate = name + L"_" + std::to_wstring(i++);
    } while (usedNames.count(candidate) != 0);
    usedNames[name] = i;
    usedNames.emplace(candidate, 1);
    return candidate;
}

std::wstring nestedContainerName(const std::wstring& entry) {
    const std::size_t slash = entry.rfind(L'/');
    const std::size_t dot = entry.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        return entry.substr(0, dot) + L"_" + entry.substr(dot + 1);
    return entry + L"_";
}

std::wstring insertSuffix(const std::wstring& path, const std::wstring& suffix) {
    const PathParts parts = splitPath(path);
    return parts.parent + parts.stem + suffix + parts.extension;
}

mox::Status createResolveMapFromProvider(const std::shared_ptr<moxx::URI>& uri, const mox::ResolveMap** map,
                                         const wchar_t* unpackDirectory) {
    *map = nullptr;
    const std::shared_ptr<moxx::ResolveMapProvider> provider = requireManager().createResolveMapProvider(uri);
    const mox::ResolveMap* made = provider->createResolveMap(uri);
    if (made == nullptr)
        return mox::STATUS_UNSPECIFIED_ERROR;
    if (unpackDirectory != nullptr)
        unpackResolveMap(made, unpackDirectory);
    *map = made;
    return mox::STATUS_OK;
}

void unpackResolveMap(const mox::ResolveMap*& map, const wchar_t* unpackDirectory) {
    struct DestroyMap {
        void operator()(const mox::ResolveMap* m) const {
            if (m != nullptr)
                m->destroy();
        }
    };
    // The provider's map goes whatever happens.
    const std::unique_ptr<const mox::ResolveMap, DestroyMap> source(map);
    map = nullptr;
    ResolveMapUnpacker unpacker(unpackDirectory, mox::ResolveMapBuilder::create());
    AttributableUtils::visitAttributes(source.get(), unpacker);
    map = unpacker.getBuilder().createResolveMapAndReset();
}

} // namespace resources
