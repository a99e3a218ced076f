// Library start-up (mox::init) and shutdown (destroying the handle it returns).

#include "mox/Init.h"

#include "api/LibraryState.h"
#include "api/StartupFactories.h"
#include "api/StartupHooks.h"
#include "core/moxx/extensions/ExtensionManagerImpl.h"
#include "core/moxx/log/LogImpl.h"
#include "mox/Version.h"
#include "moxx/LogFormatter.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"

#include <memory>
#include <mutex>

namespace {

// Held for the whole of mox::init; separate from the state's mutex.
std::mutex& startupMutex() {
    static std::mutex mutex;
    return mutex;
}

// The manager that the last start-up created; the same object is the process-wide instance.
std::unique_ptr<ExtensionManagerImpl>& managerOwner() {
    static std::unique_ptr<ExtensionManagerImpl> owner;
    return owner;
}

void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

// The handle of a started library; destroying it (through destroy()) is the shutdown.
class LibraryHandle final : public mox::Object {
public:
    LibraryHandle() = default;

    // A handle made while start-up still fails later must not shut the library down when it is
    // freed: only a handle that was handed to the host owns the shutdown.
    void handOver() { handedOver = true; }

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override {
        try {
            return util::deliverString(std::string_view("<LibraryHandle />"), buffer, capacity, status);
        } catch (...) {
            util::translateException("LibraryHandle::toXML", status);
            return buffer;
        }
    }

    // Never reports: the executor pool goes first, then the extension manager (which unregisters
    // and deletes every factory and unloads the libraries), then the state becomes shut down.
    ~LibraryHandle() override {
        if (!handedOver)
            return;
        try {
            StartupHooks::releaseExecutorPool();
        } catch (...) {
        }
        std::unique_ptr<ExtensionManagerImpl> manager = std::move(managerOwner());
        manager.reset();
        MOXInitMonitor::instance().setState(MOXInitMonitor::SHUT_DOWN);
    }

private:
    bool handedOver = false;
};

} // namespace

namespace mox {

const Object* init(const wchar_t* const* pluginPaths, std::size_t pluginPathCount, LogLevel logLevel, Status* status) {
    std::lock_guard<std::mutex> startup(startupMutex());
    if (MOXInitMonitor::instance().getState() != MOXInitMonitor::NEVER_INITIALIZED) {
        setStatus(status, STATUS_ALREADY_INITIALIZED);
        return nullptr;
    }
    try {
        LogImpl::setLogLevel(logLevel);
        const Version* version = getVersion();
        moxx::LogInfo("%s") % version->name;
        moxx::LogInfo("Version: %d.%d.%d | Build Date: %s | Build Config: %s %s | OS: %s | ARCH: %s") %
            version->versionMajor % version->versionMinor % version->versionBuild % version->buildDate %
            version->buildConfig % version->buildToolchain % version->buildOS % version->buildArch;

        // The manager of an earlier, failed start-up goes first, so that its destruction cannot
        // touch the new instance.
        managerOwner().reset();
        managerOwner() = std::make_unique<ExtensionManagerImpl>(&CoreFactories::createCompiledRuleDecoderFactory);
        ExtensionManagerImpl& manager = *managerOwner();
        moxx::ExtensionManager::setInstance(&manager);
        CoreFactories::registerStartupFactories(manager);
        manager.init(pluginPaths, pluginPathCount);

        auto handle = std::make_unique<LibraryHandle>();
        StartupHooks::buildBuiltinShaderAndMaterial();
        MOXInitMonitor::instance().setState(MOXInitMonitor::INITIALIZED);
        setStatus(status, STATUS_OK);
        handle->handOver();
        return handle.release();
    } catch (...) {
        util::translateException("mox::init", status);
        return nullptr;
    }
}

} // namespace mox
