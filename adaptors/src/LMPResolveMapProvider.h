#pragma once

#include "moxx/ResolveMapProvider.h"

#include <string>

namespace adaptors {

// The resolve map of a rule package (".lmp"): one entry per file of the archive, key = its name
// as stored, value = the "lmp" URI of the entry inside the package.
class LMPResolveMapProvider final : public moxx::ResolveMapProvider {
public:
    // Null, with an error line naming URI and cause, for a package that cannot be read or is no
    // zip archive; a package file that is missing or no regular file raises the file adaptor's
    // moxx::StatusException after the error line. Names that could leave a folder (empty, absolute, with a ".."
    // segment, "\" or NUL) or that a URI cannot keep (a "." or empty segment) are skipped with a warning.
    const mox::ResolveMap* createResolveMap(std::shared_ptr<moxx::URI> uri) const override;
};

class LMPResolveMapProviderFactory final : public moxx::ResolveMapProviderFactory {
public:
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    // A valid URI whose extension, lowered, is ".lmp".
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};

// The path of an entry in an "lmp" URI: "/" and the stored name with every byte except the
// unreserved characters and "/" percent-encoded.
std::wstring entryPath(const std::string& name);

// Whether a stored name may become a key (and later a file below an unpack folder).
bool isSafeEntryName(const std::string& name);

} // namespace adaptors
