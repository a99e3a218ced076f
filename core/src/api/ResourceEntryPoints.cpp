// The public entry points of rule file information and package resolve maps.

#include "mox/Resources.h"

#include "api/LibraryState.h"
#include "moxx/DataBackend.h"
#include "moxx/LBC.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "resources/LBCImpl.h"
#include "resources/ResolveMapUnpacker.h"
#include "rules/RuleFileInfoImpl.h"
#include "util/ExceptionTranslator.h"

namespace {

// Lets the entry points report a status without testing at each place whether the caller wants
// one.
void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

} // namespace

namespace mox {

// Resolves the rule file through the cache and returns a separate copy of its information. The
// state check comes first, so nothing is resolved before the library is initialised.
const RuleFileInfo* createRuleFileInfo(const wchar_t* ruleFileURI, Cache* cache, Status* status) {
    if (!isLibraryInitialized()) {
        setStatus(status, STATUS_NOT_INITIALIZED);
        return nullptr;
    }
    try {
        setStatus(status, STATUS_OK);
        const std::shared_ptr<moxx::LBC> content = moxx::DataBackend::resolveLBC(cache, ruleFileURI, nullptr);
        const auto* impl = dynamic_cast<const LBCImpl*>(content.get());
        // The cast gives null both for missing content and for content of another class. These
        // cases and a file without information are thrown, so they leave through the same catch as
        // failures while resolving.
        if (impl == nullptr || !impl->getLBC() || !impl->getLBC()->ruleFileInfo)
            throw moxx::StatusException(STATUS_UNABLE_TO_RESOLVE);
        // The content is released when this function returns, so a pointer into it could dangle;
        // the clone does not depend on it.
        return impl->getLBC()->ruleFileInfo->clone();
    } catch (...) {
        util::translateException("mox::createRuleFileInfo", status);
        return nullptr;
    }
}

// Checks the URI, then leaves the choice of provider and any unpacking to
// createResolveMapFromProvider.
const ResolveMap* createResolveMap(const wchar_t* rulePackageURI, const wchar_t* unpackDirectory, Status* status) {
    if (!isLibraryInitialized()) {
        setStatus(status, STATUS_NOT_INITIALIZED);
        return nullptr;
    }
    try {
        const std::shared_ptr<moxx::URI> uri = moxx::URI::create(rulePackageURI);
        // An invalid URI is an expected case: it gets its own status and a log entry without an
        // exception.
        if (!uri->isValid()) {
            setStatus(status, STATUS_INVALID_URI);
            moxx::LogError("The specified lmp URI '%s' is not valid") % std::wstring(rulePackageURI);
            return nullptr;
        }
        // Starts as null, so a provider call that fails without setting it gives the caller null
        // along with the failing status.
        const ResolveMap* map = nullptr;
        const Status made = resources::createResolveMapFromProvider(uri, &map, unpackDirectory);
        setStatus(status, made);
        return map;
    } catch (...) {
        util::translateException("mox::createResolveMap", status);
        return nullptr;
    }
}

} // namespace mox
