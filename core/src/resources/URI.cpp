/*
 * Supplies moxx::URI with its text constants and its two factories, which hand out
 * resources::URIImpl objects behind the base class: one shared empty URI, or a new one for each
 * text.
 */
#include "moxx/URI.h"

#include "resources/URIImpl.h"
#include "util/common/StaticInitGuard.h"

#include <atomic>
#include <cstdint>

namespace moxx {

const std::wstring URI::SCHEME_FILE = L"file";
const std::wstring URI::SCHEME_SAMBA = L"smb";
const std::wstring URI::SCHEME_UNC = L"unc";
const std::wstring URI::SCHEME_MEMORY = L"memory";
const std::wstring URI::SCHEME_LMP = L"lmp";
const std::wstring URI::SCHEME_ZIP = L"zip";
const std::wstring URI::SCHEME_DATA = L"data";
const std::wstring URI::SCHEME_BUILTIN = L"builtin";
const std::wstring URI::QUERY_TEXTURE_WIDTH = L"width";
const std::wstring URI::QUERY_TEXTURE_HEIGHT = L"height";
const std::wstring URI::QUERY_TEXTURE_FORMAT = L"format";
const std::wstring URI::QUERY_TEXTURE_NAME = L"name";
// URIImpl splits and joins text with its own character literals, so changing a delimiter here does
// not change what it parses.
const std::wstring URI::DELIM_SCHEME = L":";
const std::wstring URI::DELIM_QUERY = L"?";
const std::wstring URI::DELIM_QUERY_ITEM = L"&";
const std::wstring URI::DELIM_FRAGMENT = L"#";
const std::wstring URI::DELIM_FRAGMENT_ITEM = L"&";
const std::wstring URI::DELIM_ENTRY = L"!";

std::shared_ptr<URI> URI::create() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    // Never destroyed, so that it outlives every holder of it, also at process exit.
    static const auto* empty = new std::shared_ptr<URI>(std::make_shared<resources::URIImpl>());
    return *empty;
}

// Text that does not parse gives an invalid URI, not null: L"mesh" has no ":", so isValid() is
// false while getWideString() still returns "mesh".
std::shared_ptr<URI> URI::create(const std::wstring& text) {
    return std::make_shared<resources::URIImpl>(text);
}

} // namespace moxx
