#pragma once

// Test extensions for package resolve maps: a provider whose maps come from a table and an
// adaptor for composite "tpk" URIs whose bytes come from a table, registered after start-up.

#include "mox/Init.h"
#include "mox/ResolveMap.h"
#include "moxx/ExtensionManager.h"
#include "moxx/ResolveMapProvider.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"

#include <cwctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace packagetest {

struct Tables {
    // Package URI text -> its entries (key, URI text).
    std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> maps;
    // Entry URI text -> bytes; an absent URI gives a stream in an error state.
    std::map<std::wstring, std::string> bytes;
};

inline Tables& tables() {
    static Tables t;
    return t;
}

class TableProvider final : public moxx::ResolveMapProvider {
public:
    const mox::ResolveMap* createResolveMap(std::shared_ptr<moxx::URI> uri) const override {
        const auto map = tables().maps.find(uri->getWideString());
        if (map == tables().maps.end())
            return nullptr;
        mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
        for (const auto& [key, value] : map->second)
            builder->addEntry(key.c_str(), value.c_str(), 1);
        const mox::ResolveMap* made = builder->createResolveMapAndReset();
        builder->destroy();
        return made;
    }
};

// Provides maps for URIs with one of the extensions.
class TableProviderFactory final : public moxx::ResolveMapProviderFactory {
public:
    explicit TableProviderFactory(std::vector<std::wstring> extensions) : extensions(std::move(extensions)) {}
    moxx::Extension* create() override { return new TableProvider(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    // Extensions compare without case.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override {
        std::wstring extension = uri->getExtension();
        for (wchar_t& c : extension)
            c = static_cast<wchar_t>(std::towlower(c));
        for (const auto& e : extensions)
            if (extension == e)
                return true;
        return false;
    }

private:
    std::wstring id = L"com.vorn.mox.test.TableProvider";
    std::vector<std::wstring> extensions;
};

class TableAdaptor final : public moxx::StreamAdaptor {
public:
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override {
        const auto found = tables().bytes.find(uri->getWideString());
        auto* stream = new std::istringstream(found == tables().bytes.end() ? std::string() : found->second);
        if (found == tables().bytes.end())
            stream->setstate(std::ios::failbit);
        return stream;
    }
    void destroyStream(std::istream* stream) override { delete stream; }
};

class TableAdaptorFactory final : public moxx::StreamAdaptorFactory {
public:
    moxx::Extension* create() override { return new TableAdaptor(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override { return uri->getScheme() == L"tpk"; }

private:
    std::wstring id = L"com.vorn.mox.test.TableAdaptor";
};

// Starts the library and registers the table provider (for ".tpk") and adaptor.
class Started {
public:
    Started() {
        handle = mox::init(nullptr, 0, mox::LOG_WARNING, &status);
        if (handle != nullptr) {
            moxx::ExtensionManager::instance()->addFactory(new TableProviderFactory({L".tpk"}));
            moxx::ExtensionManager::instance()->addFactory(new TableAdaptorFactory());
        }
    }
    ~Started() {
        if (handle != nullptr)
            handle->destroy();
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    const mox::Object* handle = nullptr;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
};

} // namespace packagetest
