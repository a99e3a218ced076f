#pragma once

// Test extensions for the data backend tests: a stream adaptor over named byte blocks and
// decoders whose work is a function, registered in the real extension manager after start-up.
// Every test case runs in its own process, so each starts the library once.

#include "mox/Cache.h"
#include "mox/Init.h"
#include "moxx/Decoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/FileExtensions.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"

#include <atomic>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace backendtest {

// What the "test" adaptor serves for a URI text.
struct Source {
    std::string bytes;
    enum Mode { GOOD, FAILED_AT_OPEN, BAD_WHILE_READING } mode = GOOD;
};

// A stream buffer that delivers its bytes and then fails (throws inside underflow, which the
// stream turns into badbit).
class BreakingBuffer : public std::streambuf {
public:
    explicit BreakingBuffer(std::string bytes) : bytes(std::move(bytes)) {
        setg(this->bytes.data(), this->bytes.data(), this->bytes.data() + this->bytes.size());
    }

protected:
    int_type underflow() override { throw std::runtime_error("device failure"); }

private:
    std::string bytes;
};

class BreakingStream : public std::istream {
public:
    explicit BreakingStream(std::string bytes) : std::istream(nullptr), buffer(std::move(bytes)) { rdbuf(&buffer); }

private:
    BreakingBuffer buffer;
};

struct Sources {
    std::mutex mutex;
    std::map<std::wstring, Source> byURI;
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};

    void put(const std::wstring& uri, std::string bytes, Source::Mode mode = Source::GOOD) {
        std::lock_guard<std::mutex> lock(mutex);
        byURI[uri] = Source{std::move(bytes), mode};
    }
    Source get(const std::wstring& uri) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto s = byURI.find(uri);
        if (s == byURI.end())
            return Source{"", Source::FAILED_AT_OPEN};
        return s->second;
    }
};

inline Sources& sources() {
    static Sources s;
    return s;
}

class TestAdaptor final : public moxx::StreamAdaptor {
public:
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override {
        ++sources().opened;
        const Source source = sources().get(uri->getWideString());
        if (source.mode == Source::BAD_WHILE_READING)
            return new BreakingStream(source.bytes);
        auto* stream = new std::istringstream(source.bytes);
        if (source.mode == Source::FAILED_AT_OPEN)
            stream->setstate(std::ios::failbit);
        return stream;
    }
    void destroyStream(std::istream* stream) override {
        ++sources().closed;
        delete stream;
    }
};

// Accepts URIs of the scheme "test" (also composite ones).
class TestAdaptorFactory final : public moxx::StreamAdaptorFactory {
public:
    moxx::Extension* create() override { return new TestAdaptor(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override { return uri->getScheme() == L"test"; }

private:
    std::wstring id = L"com.vorn.mox.test.TestAdaptor";
};

using DecodeFunction =
    std::function<void(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                       const std::wstring& key, const moxx::ResolveMap* map, std::wstring& warnings)>;

class FunctionDecoder final : public moxx::Decoder {
public:
    FunctionDecoder(mox::ContentType type, DecodeFunction work) : type(type), work(std::move(work)) {}
    mox::ContentType getContentType() const override { return type; }
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* map, std::wstring& warnings) override {
        work(results, stream, cache, key, map, warnings);
    }

private:
    mox::ContentType type;
    DecodeFunction work;
};

// A decoder of one content type for the listed extensions; counts its decodes.
class FunctionDecoderFactory final : public moxx::DecoderFactory {
public:
    FunctionDecoderFactory(const std::wstring& id, mox::ContentType type, std::vector<std::wstring> extensions,
                           DecodeFunction work, EmbeddedResources embedded = NO_EMBEDDED_RESOURCES)
        : moxx::DecoderFactory(type, id, id, id, moxx::FileExtensions(std::move(extensions)), nullptr, embedded),
          id(id), type(type), work(std::move(work)) {}

    moxx::Extension* create() override {
        return new FunctionDecoder(
            type, [this](auto& results, auto& stream, auto cache, auto& key, auto map, auto& warnings) {
                ++decodes;
                work(results, stream, cache, key, map, warnings);
            });
    }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    mox::ContentType getContentType() const override { return type; }
    // Above the core's own decoders, which take the same extensions.
    float getMerit() const override { return 2.0f; }

    std::atomic<int> decodes{0};

private:
    std::wstring id;
    mox::ContentType type;
    DecodeFunction work;
};

// Starts the library for the test and registers the test adaptor; the factories registered
// through add are owned by the manager.
class Started {
public:
    explicit Started(mox::LogLevel level = mox::LOG_WARNING) {
        handle = mox::init(nullptr, 0, level, &status);
        if (handle != nullptr)
            moxx::ExtensionManager::instance()->addFactory(new TestAdaptorFactory());
    }
    ~Started() { shutdown(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    void shutdown() {
        if (handle != nullptr)
            handle->destroy();
        handle = nullptr;
    }

    // Registers a decoder (highest merit wins only among equal types and extensions).
    FunctionDecoderFactory& decoder(const std::wstring& id, mox::ContentType type, std::vector<std::wstring> extensions,
                                    DecodeFunction work) {
        auto* factory = new FunctionDecoderFactory(id, type, std::move(extensions), std::move(work));
        moxx::ExtensionManager::instance()->addFactory(factory);
        return *factory;
    }

    const mox::Object* handle = nullptr;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
};

struct DestroyCache {
    void operator()(mox::CacheObject* c) const {
        if (c != nullptr)
            c->destroy();
    }
};
using CachePtr = std::unique_ptr<mox::CacheObject, DestroyCache>;

inline CachePtr makeCache(mox::CacheObject::CacheType type = mox::CacheObject::CACHE_TYPE_DEFAULT) {
    return CachePtr(mox::CacheObject::create(type));
}

template <typename F> mox::Status statusOf(F&& f) {
    try {
        f();
    } catch (const moxx::StatusException& e) {
        return e.getStatus();
    }
    return mox::STATUS_OK;
}

} // namespace backendtest
