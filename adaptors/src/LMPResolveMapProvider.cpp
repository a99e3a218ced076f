/*
 * Builds a map from the file names of a rule package to URIs inside it. The package is opened,
 * listed and closed again before the map is built, so just the names are carried over. Each name
 * is then checked, encoded as a URI path and added to the builder. An unfit name is skipped, but
 * an error from the builder gives up the whole map.
 */
#include "LMPResolveMapProvider.h"

#include "ContainerStream.h"
#include "ZipArchive.h"
#include "mox/ResolveMap.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include <cstdio>
#include <memory>

namespace adaptors {

namespace {

bool isUnreserved(unsigned char c) {
    // ASCII ranges are compared directly, so the result does not depend on the locale.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Releases the builder through its own destroy() on every way out, early returns and exceptions
// included.
struct DestroyBuilder {
    void operator()(mox::ResolveMapBuilder* builder) const { builder->destroy(); }
};

} // namespace

// "a b/c.txt" becomes "/a%20b/c.txt". A "%" in the name is encoded as "%25", so it cannot be
// mistaken for the start of an escape.
std::wstring entryPath(const std::string& name) {
    std::wstring path = L"/";
    for (const char byte : name) {
        // Without the unsigned step a byte such as 0xC3 could be negative, widen to a large value
        // and print more than two hex digits.
        const auto c = static_cast<unsigned char>(byte);
        if (isUnreserved(c) || c == '/') {
            path += static_cast<wchar_t>(c);
        } else {
            // Holds "%", two digits and the closing NUL, which the append below leaves out.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            path += std::wstring(hex, hex + 3);
        }
    }
    return path;
}

bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // The bound includes size() so that a trailing slash is seen: "a/" gives the segments "a" and
    // "", and is refused. For "a" the start becomes 2, past the size of 1, and the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // ".." climbs out; "." and empty segments would be normalised away in the entry's URI,
        // which would then name another entry.
        const std::string segment = name.substr(start, end - start);
        if (segment == ".." || segment == "." || segment.empty())
            return false;
        start = end + 1;
    }
    return true;
}

const mox::ResolveMap* LMPResolveMapProvider::createResolveMap(std::shared_ptr<moxx::URI> uri) const {
    try {
        std::vector<std::string> names;
        {
            // The archive reads from this stream, so it is declared after it and destroyed before
            // it.
            ContainerStream package(uri);
            ZipArchive archive(package.get());
            if (!archive.isOpen() || !archive.listFiles(names)) {
                moxx::LogError("Cannot read the rule package '%1%': %2%") % uri % archive.error();
                return nullptr;
            }
        }
        const std::unique_ptr<mox::ResolveMapBuilder, DestroyBuilder> builder(mox::ResolveMapBuilder::create());
        for (const std::string& name : names) {
            // Converted before the check because the warning prints it too.
            const std::wstring key = util::StringUtils::toOSWide(name);
            if (!isSafeEntryName(name)) {
                moxx::LogWarning("Skipping the entry '%1%' of the rule package '%2%': its name is not a safe "
                                 "relative path.") %
                    key % uri;
                continue;
            }
            const moxx::URIPtr entry =
                moxx::URIUtils::createCompositeURI(uri, moxx::URI::SCHEME_LMP, entryPath(name), L"", L"");
            const mox::Status status = builder->addEntry(key.c_str(), entry->getWideString().c_str(), 1);
            if (status != mox::STATUS_OK) {
                moxx::LogError("Cannot read the rule package '%1%': %2%") % uri % mox::getStatusDescription(status);
                return nullptr;
            }
        }
        return builder->createResolveMapAndReset();
    } catch (const moxx::StatusException& e) {
        // A missing package file: the host gets its status.
        moxx::LogError("Cannot read the rule package '%1%': %2%") % uri % e.what();
        throw;
    } catch (const std::exception& e) {
        // A log call that throws inside this handler would leave the function, so it is caught and
        // the result stays null.
        try {
            moxx::LogError("Cannot read the rule package '%1%': %2%") % uri % e.what();
        } catch (...) {
        }
    } catch (...) {
    }
    return nullptr;
}

moxx::Extension* LMPResolveMapProviderFactory::create() {
    return new LMPResolveMapProvider();
}

const std::wstring& LMPResolveMapProviderFactory::getID() const {
    static const std::wstring id = L"com.vorn.mox.adaptors.LMPResolveMapProvider";
    return id;
}

const std::wstring& LMPResolveMapProviderFactory::getName() const {
    static const std::wstring name = L"Rule Package Resolve Map Provider";
    return name;
}

const std::wstring& LMPResolveMapProviderFactory::getDescription() const {
    static const std::wstring description = L"Maps the files of a rule package (.lmp) to URIs inside it.";
    return description;
}

bool LMPResolveMapProviderFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    if (!uri || !uri->isValid())
        return false;
    // A copy, so lowering it leaves the URI as it is; ".LMP" and ".Lmp" match as well.
    std::wstring extension = uri->getExtension();
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return extension == L".lmp";
}

} // namespace adaptors
