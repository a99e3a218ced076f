// The public entry points of the extension registry: lists of identifiers and descriptions.

#include "mox/Extensions.h"

#include "api/LibraryState.h"
#include "moxx/ExtensionManager.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"

#include <string>
#include <vector>

namespace {

// The status pointer is optional for callers, so a null one means that the code is simply dropped.
void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

// Dereferences the instance pointer directly, so the entry points ask isLibraryInitialized first;
// mox::init installs the instance before it sets the initialized state.
moxx::ExtensionManager& manager() {
    return *moxx::ExtensionManager::instance();
}

wchar_t* deliverIds(const std::vector<std::wstring>& ids, wchar_t* buffer, std::size_t* capacity, mox::Status* status) {
    std::wstring text;
    // The separator also follows the last identifier: "a" and "b" give "a;b;", and an empty list
    // gives an empty text.
    for (const std::wstring& id : ids)
        text.append(id).append(L";");
    return util::deliverString(text, buffer, capacity, status);
}

} // namespace

namespace mox {

wchar_t* listEncoderIds(wchar_t* buffer, std::size_t* capacity, Status* status) {
    // The buffer is returned here with nothing written to it or to capacity, so a caller learns of
    // the refusal from the status, not from the return value.
    if (!isLibraryInitialized()) {
        setStatus(status, STATUS_NOT_INITIALIZED);
        return buffer;
    }
    try {
        std::vector<std::wstring> ids;
        manager().listEncoderIds(ids);
        return deliverIds(ids, buffer, capacity, status);
    } catch (...) {
        util::translateException("mox::listEncoderIds", status);
        return buffer;
    }
}

wchar_t* listDecoderIds(wchar_t* buffer, std::size_t* capacity, Status* status) {
    if (!isLibraryInitialized()) {
        setStatus(status, STATUS_NOT_INITIALIZED);
        return buffer;
    }
    try {
        std::vector<std::wstring> ids;
        manager().listDecoderIds(ids);
        return deliverIds(ids, buffer, capacity, status);
    } catch (...) {
        util::translateException("mox::listDecoderIds", status);
        return buffer;
    }
}

const EncoderInfo* createEncoderInfo(const wchar_t* encoderId, Status* status) {
    if (!isLibraryInitialized()) {
        setStatus(status, STATUS_NOT_INITIALIZED);
        return nullptr;
    }
    try {
        // OK is stored first because the result of the call is returned directly. If the creation
        // throws, the handler passes the same status on to translateException, so the failure is
        // reported after this value and not hidden by it.
        setStatus(status, STATUS_OK);
        return manager().createEncoderInfo(encoderId);
    } catch (...) {
        util::translateException("mox::createEncoderInfo", status);
        return nullptr;
    }
}

const DecoderInfo* createDecoderInfo(const wchar_t* decoderId, Status* status) {
    if (!isLibraryInitialized()) {
        setStatus(status, STATUS_NOT_INITIALIZED);
        return nullptr;
    }
    try {
        setStatus(status, STATUS_OK);
        return manager().createDecoderInfo(decoderId);
    } catch (...) {
        util::translateException("mox::createDecoderInfo", status);
        return nullptr;
    }
}

} // namespace mox
