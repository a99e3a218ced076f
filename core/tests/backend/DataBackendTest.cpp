/*
 * Drives the data backend's resolve functions end to end: bytes put under "test:" URIs go through
 * the test adaptor to function decoders, and the tests check the returned objects, warnings,
 * statuses and what the cache keeps. Two sets of counters carry much of the proof: a factory's
 * decodes tells whether a result came from the cache, and equal opened and closed counts show that
 * the streams were handed back. The sources and their counters are global to the process, so
 * absolute counts hold only because a test case has a process to itself. Within a test, Started is
 * declared before the cache, so the cache is destroyed first.
 */
#include "BackendTestSupport.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/materials/TextureImpl.h"
#include "mox/ResolveMap.h"
#include "moxx/CTString.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/LBC.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/StatusException.h"
#include "moxx/Table.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URIUtils.h"
#include "resources/TextContent.h"

#include "testsupport/CapturingLogHandler.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace backendtest;
namespace DB = moxx::DataBackend;
using Results = std::vector<std::shared_ptr<moxx::Content>>;

// Wraps a copy of the value in the concrete string content, so a decoder can push it as a result
// and a test can read it back through getString().
std::shared_ptr<moxx::CTString> text(const std::wstring& value) {
    return std::make_shared<resources::CTStringImpl>(std::make_shared<std::wstring>(value));
}

// A text decoder that reads the stream into a text and adds a warning.
DecodeFunction readText(const std::wstring& warning = L"") {
    // The warning is captured by value because the factory keeps the function long after this call
    // has returned.
    return [warning](Results& results, std::istream& stream, mox::Cache*, const std::wstring&, const moxx::ResolveMap*,
                     std::wstring& warnings) {
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // Widens byte by byte without any character decoding, which is exact for the ASCII texts
        // used here.
        results.push_back(text(std::wstring(bytes.begin(), bytes.end())));
        warnings += warning;
    };
}

// A texture decoder: a 2 x 1 RGB8 texture of the stream's first six bytes.
DecodeFunction readTexture(std::shared_ptr<moxx::Texture>* decoded = nullptr, int sleepMs = 0) {
    // The decoded pointer is captured as it is, so the variable it points to must live as long as
    // the decoder can run.
    return [decoded, sleepMs](Results& results, std::istream& stream, mox::Cache*, const std::wstring& key,
                              const moxx::ResolveMap*, std::wstring&) {
        // Holds the decode open for a while, so that threads started together really meet while
        // the object is still missing from the cache.
        if (sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        // 2 x 1 pixels of 3 bytes make 6. The buffer starts zeroed, so a stream with fewer bytes
        // leaves zeros rather than indeterminate pixels.
        auto* pixels = new std::uint8_t[6]();
        stream.read(reinterpret_cast<char*>(pixels), 6);
        moxx::TextureBuilder builder;
        // The key becomes the texture's URI, which lets a test check that the URI survives the way
        // through the cache.
        auto texture = builder.createTexture(moxx::URI::create(key), 2, 1, moxx::Texture::RGB8, pixels);
        // Keeps the decoder's own object for the test, which can then tell it apart from the
        // object the backend returns.
        if (decoded != nullptr)
            *decoded = texture;
        results.push_back(texture);
    };
}

// Resolve maps are given back through their own destroy(), not through delete, so the smart
// pointer needs this deleter.
struct DestroyMap {
    void operator()(const mox::ResolveMap* m) const {
        if (m != nullptr)
            m->destroy();
    }
};
using MapPtr = std::unique_ptr<const moxx::ResolveMap, DestroyMap>;

// Builds a map from pairs of key and URI text. The builder is destroyed before the map is handed
// out, so the map has to stand on its own.
MapPtr makeMap(const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
    mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
    for (const auto& [key, uri] : entries)
        builder->addEntry(key.c_str(), uri.c_str(), 1);
    const mox::ResolveMap* map = builder->createResolveMap();
    builder->destroy();
    // The builder returns the public interface while the backend's functions take the moxx type,
    // hence the cast down. The smart pointer owns the result from here on.
    return MapPtr(dynamic_cast<const moxx::ResolveMap*>(map));
}

// The warnings belong to the cached object: the second resolve appends them again although the
// decoder ran only once. Both calls append to the caller's string, so "before;" stays in front.
TEST(DataBackend, ASecondResolveSharesTheObjectAndRepeatsTheWarnings) {
    Started library;
    auto& decoder = library.decoder(L"t.text", mox::CT_STRING, {L".txt"}, readText(L"watch out;"));
    sources().put(L"test:/a.txt", "alpha");
    auto cache = makeCache();
    std::wstring warnings = L"before;";
    const auto first = DB::resolveText(cache.get(), L"test:/a.txt", nullptr, &warnings);
    EXPECT_EQ(*first->getString(), L"alpha");
    EXPECT_EQ(warnings, L"before;watch out;");
    const auto second = DB::resolveText(cache.get(), L"test:/a.txt", nullptr, &warnings);
    EXPECT_EQ(first, second);
    EXPECT_EQ(warnings, L"before;watch out;watch out;");
    EXPECT_EQ(decoder.decodes, 1);
    EXPECT_TRUE(DB::isCached(cache.get(), mox::CT_STRING, moxx::URI::create(L"test:/a.txt")));
    // A cached object is found by content type and URI together, so the same URI asked for as a
    // table is a miss. A null cache and a text that is no URI also give false instead of an
    // exception.
    EXPECT_FALSE(DB::isCached(cache.get(), mox::CT_TABLE, moxx::URI::create(L"test:/a.txt")));
    EXPECT_FALSE(DB::isCached(nullptr, mox::CT_STRING, moxx::URI::create(L"test:/a.txt")));
    EXPECT_FALSE(DB::isCached(cache.get(), mox::CT_STRING, moxx::URI::create(L"not a uri")));
    // Without a cache every call decodes.
    DB::resolveText(nullptr, L"test:/a.txt", nullptr, nullptr);
    // One decode for the two cached calls and one for the call without a cache.
    EXPECT_EQ(decoder.decodes, 2);
    EXPECT_EQ(sources().opened, sources().closed);
}

// A key is looked up in the map first; a key the map lacks is taken as a URI itself, as
// "test:/b.txt" shows below.
TEST(DataBackend, KeysResolveThroughTheMapOrAsURIs) {
    Started library;
    auto& decoder = library.decoder(L"t.text", mox::CT_STRING, {L".txt"}, readText());
    sources().put(L"test:/a.txt", "alpha");
    sources().put(L"test:/b.txt", "beta");
    auto cache = makeCache();
    const MapPtr map = makeMap({{L"assets/a.txt", L"test:/a.txt"}});
    const auto viaKey = DB::resolveText(cache.get(), L"assets/a.txt", map.get(), nullptr);
    // Cached under the URI text: the URI itself finds the same object.
    EXPECT_EQ(DB::resolveText(cache.get(), L"test:/a.txt", nullptr, nullptr), viaKey);
    EXPECT_EQ(*DB::resolveText(cache.get(), L"test:/b.txt", map.get(), nullptr)->getString(), L"beta");
    // Three distinct lookups of two sources: "a.txt" was decoded once for its map key and then
    // found by its URI, and "b.txt" was decoded once.
    EXPECT_EQ(decoder.decodes, 2);
}

TEST(DataBackend, EightThreadsMissingOneKeyDecodeItOnce) {
    Started library;
    auto& decoder = library.decoder(L"t.tex", mox::CT_TEXTURE, {L".tex"}, readTexture(nullptr, 30));
    sources().put(L"test:/t.tex", "abcdef");
    for (auto type : {mox::CacheObject::CACHE_TYPE_DEFAULT, mox::CacheObject::CACHE_TYPE_NONREDUNDANT}) {
        // The factory and its counter serve both rounds, so the count is compared with its value
        // at the start of the round. The cache is new in each round and starts empty.
        const int before = decoder.decodes;
        auto cache = makeCache(type);
        // Sized before the threads start and not resized afterwards, so each thread writes its own
        // element and no lock is needed.
        std::vector<std::shared_ptr<moxx::Texture>> got(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < got.size(); ++i)
            threads.emplace_back(
                [&, i] { got[i] = DB::resolveTexture(cache.get(), L"test:/t.tex", nullptr, nullptr); });
        // Joining comes before the checks: it makes the threads' writes visible here and ends
        // their use of the captured references.
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(decoder.decodes, before + 1);
        for (const auto& t : got)
            EXPECT_EQ(t, got[0]);
    }
}

// With a cache, the backend hands out a new texture built over the pixel blob the cache holds, not
// the one the decoder made. Pixels, width and URI must all come through unchanged.
TEST(DataBackend, ReturnedTexturesLieOverTheCachesBlobs) {
    Started library;
    std::shared_ptr<moxx::Texture> decoded;
    library.decoder(L"t.tex", mox::CT_TEXTURE, {L".tex"}, readTexture(&decoded));
    sources().put(L"test:/t.tex", "abcdef");
    auto cache = makeCache();
    const auto texture = DB::resolveTexture(cache.get(), L"test:/t.tex", nullptr, nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_NE(texture, decoded);
    std::uint64_t size = 0;
    // The get is paired with a release at once, as only the address and the size are wanted. The
    // texture is still alive, so the blob stays in place for the comparisons below.
    const void* blob = cache->getPersistentBlob(mox::Cache::PERSISTENT_BLOB_PIXELS, L"test:/t.tex", &size);
    cache->releasePersistentBlob(mox::Cache::PERSISTENT_BLOB_PIXELS, L"test:/t.tex");
    EXPECT_EQ(texture->getBuffer(), blob);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texture->getBuffer()), 6), "abcdef");
    EXPECT_EQ(texture->getWidth(), 2u);
    EXPECT_EQ(texture->getURI()->getWideString(), L"test:/t.tex");

    // Without a cache the decoded texture itself comes back.
    const auto uncached = DB::resolveTexture(nullptr, L"test:/t.tex", nullptr, nullptr);
    EXPECT_EQ(uncached, decoded);
}

// A flush drops the cached texture object, but blobs still used by a living texture stay. The next
// resolve therefore decodes again, yet its texture ends up over the same pixel memory as the
// first.
TEST(DataBackend, AfterAFlushANewTextureSharesTheLiveBlobs) {
    Started library;
    auto& decoder = library.decoder(L"t.tex", mox::CT_TEXTURE, {L".tex"}, readTexture());
    sources().put(L"test:/t.tex", "abcdef");
    for (auto type : {mox::CacheObject::CACHE_TYPE_DEFAULT, mox::CacheObject::CACHE_TYPE_NONREDUNDANT}) {
        auto cache = makeCache(type);
        const int before = decoder.decodes;
        auto first = DB::resolveTexture(cache.get(), L"test:/t.tex", nullptr, nullptr);
        cache->flushAll();
        auto second = DB::resolveTexture(cache.get(), L"test:/t.tex", nullptr, nullptr);
        EXPECT_EQ(decoder.decodes, before + 2);
        EXPECT_NE(first, second);
        EXPECT_EQ(first->getBuffer(), second->getBuffer());
        std::size_t capacity = 0;
        // Two calls are needed: the first, without a buffer, reports the capacity, and the second
        // fills a string of that size.
        cache->toXML(nullptr, &capacity);
        std::string xml(capacity, '\0');
        cache->toXML(xml.data(), &capacity);
        // Two living textures share the 6 pixel bytes, so their blob shows two locks. The check
        // after it expects the same of the other blob.
        EXPECT_NE(xml.find("<size>6</size>\n\t<lockCount>2</lockCount>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<size>1208</size>\n\t<lockCount>2</lockCount>"), std::string::npos) << xml;
        // Both textures must go before the flush, since a blob that is still locked would outlive
        // it. Afterwards the lookup has to throw out_of_range, which is how the cache reports a
        // missing blob.
        first.reset();
        second.reset();
        cache->flushAll();
        std::uint64_t size = 0;
        EXPECT_THROW(cache->getPersistentBlob(mox::Cache::PERSISTENT_BLOB_PIXELS, L"test:/t.tex", &size),
                     std::out_of_range);
    }
}

// A host cache that already holds both blobs of a texture: no decoding at all.
class HeldBlobsCache final : public mox::Cache {
public:
    // Keeps only a reference, so the wrapped cache must outlive this object. Apart from
    // hasPersistentBlobs, the calls are passed straight on.
    explicit HeldBlobsCache(mox::Cache& inner) : inner(inner) {}
    const void* insertTransientBlob(mox::ContentType t, const wchar_t* k, const void* b) override {
        return inner.insertTransientBlob(t, k, b);
    }
    const void* getTransientBlob(mox::ContentType t, const wchar_t* k) override { return inner.getTransientBlob(t, k); }
    void releaseTransientBlob(mox::ContentType t, const wchar_t* k) override { inner.releaseTransientBlob(t, k); }
    // Counts one lock on each blob for the texture the caller builds.
    bool hasPersistentBlobs(mox::ContentType, const wchar_t* k) override {
        std::uint64_t size = 0;
        try {
            // Probes for the header alone: a missing blob throws out_of_range, which becomes
            // false. The release pairs with the get, so the probe itself leaves nothing held.
            inner.getPersistentBlob(PERSISTENT_BLOB_HEADER, k, &size);
            inner.releasePersistentBlob(PERSISTENT_BLOB_HEADER, k);
        } catch (const std::out_of_range&) {
            return false;
        }
        for (auto type : {PERSISTENT_BLOB_HEADER, PERSISTENT_BLOB_PIXELS}) {
            const void* data = inner.getPersistentBlob(type, k, &size);
            // Inserting the same data under its existing key counts one more lock on that blob.
            // The get and release around it only borrow the pointer, so the extra lock is what
            // remains for the new texture to give up later.
            inner.insertPersistentBlob(type, k, data, size);
            inner.releasePersistentBlob(type, k);
        }
        return true;
    }
    void insertPersistentBlob(PersistentBlobType t, const wchar_t* k, const void* d, std::uint64_t s) override {
        inner.insertPersistentBlob(t, k, d, s);
    }
    const void* getPersistentBlob(PersistentBlobType t, const wchar_t* k, std::uint64_t* s) override {
        return inner.getPersistentBlob(t, k, s);
    }
    void releasePersistentBlob(PersistentBlobType t, const wchar_t* k) override { inner.releasePersistentBlob(t, k); }
    void unlockPersistentBlob(PersistentBlobType t, const wchar_t* k) override { inner.unlockPersistentBlob(t, k); }
    void flushAll() override { inner.flushAll(); }
    void flush(mox::ContentType t) override { inner.flush(t); }
    void removeTransientBlob(mox::ContentType t, const wchar_t* k) override { inner.removeTransientBlob(t, k); }

private:
    mox::Cache& inner;
};

// The counterpart of the flush test above: there a second resolve decodes again, here the cache's
// answer that it holds both blobs lets the backend build the texture from them.
TEST(DataBackend, ACacheHoldingTheBlobsSavesTheDecode) {
    Started library;
    auto& decoder = library.decoder(L"t.tex", mox::CT_TEXTURE, {L".tex"}, readTexture());
    sources().put(L"test:/t.tex", "abcdef");
    auto inner = makeCache();
    HeldBlobsCache cache(*inner);
    auto first = DB::resolveTexture(&cache, L"test:/t.tex", nullptr, nullptr);
    // Drops the cached texture object while first keeps the blobs alive, so the next resolve
    // misses the object but finds the blobs.
    cache.flushAll();
    auto second = DB::resolveTexture(&cache, L"test:/t.tex", nullptr, nullptr);
    EXPECT_EQ(decoder.decodes, 1);
    EXPECT_EQ(first->getBuffer(), second->getBuffer());
    first.reset();
    second.reset();
    cache.flushAll();
    std::uint64_t size = 0;
    // Shows that the locks balance: had the lock added by hasPersistentBlobs not been given up
    // with the second texture, the header would have survived the flush.
    EXPECT_THROW(inner->getPersistentBlob(mox::Cache::PERSISTENT_BLOB_HEADER, L"test:/t.tex", &size),
                 std::out_of_range);
}

// A geometry without meshes, as a core geometry without meshes converts.
std::shared_ptr<moxx::Geometry> testGeometry() {
    return std::make_shared<GeometryImpl>(moxx::URI::create(),
                                          CoreGeometryRef(new CoreGeometry("", CoreGeometry::MeshList())));
}

// Covers the ways a decode can yield the wrong number of results: none at all for most kinds, and
// two where one is expected for the LBC. Such a resolve throws, leaves no cache entry and does not
// touch the caller's warnings.
TEST(DataBackend, FailuresAreNeverCached) {
    Started library;
    testsupport::CapturingLogHandler log;
    auto& geometry = library.decoder(L"t.geo", mox::CT_GEOMETRY, {L".geo"},
                                     [](Results&, std::istream&, mox::Cache*, const std::wstring&,
                                        const moxx::ResolveMap*, std::wstring& warnings) { warnings += L"no faces"; });
    auto& lbc = library.decoder(
        L"t.lbc", mox::CT_LBC, {L".lbc"},
        [](Results& results, std::istream&, mox::Cache*, const std::wstring&, const moxx::ResolveMap*, std::wstring&) {
            // Two results for a call that returns a single object count as a failure, just like no
            // result.
            results.emplace_back(moxx::LBC::create());
            results.emplace_back(moxx::LBC::create());
        });
    auto none = [](Results&, std::istream&, mox::Cache*, const std::wstring&, const moxx::ResolveMap*,
                   std::wstring& warnings) { warnings += L"lost"; };
    library.decoder(L"t.tex", mox::CT_TEXTURE, {L".tex"}, none);
    library.decoder(L"t.text", mox::CT_STRING, {L".txt"}, none);
    library.decoder(L"t.table", mox::CT_TABLE, {L".csv"}, none);
    for (const wchar_t* uri : {L"test:/g.geo", L"test:/r.lbc", L"test:/t.tex", L"test:/t.txt", L"test:/t.csv"})
        sources().put(uri, "x");
    auto cache = makeCache();

    std::wstring warnings = L"kept";
    try {
        DB::resolveGeometry(cache.get(), L"test:/g.geo", nullptr, &warnings);
        ADD_FAILURE() << "no geometry expected";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_NO_GEOMETRY);
        // On failure the decoder's warnings travel in the exception's text, since they are not
        // added to the caller's string.
        EXPECT_EQ(std::string(e.what()), std::string("No geometry. no faces"));
    }
    EXPECT_EQ(statusOf([&] { DB::resolveGeometry(cache.get(), L"test:/g.geo", nullptr, &warnings); }),
              mox::STATUS_NO_GEOMETRY);
    // The second call ran the decoder again, so the first failure was not remembered.
    EXPECT_EQ(geometry.decodes, 2);
    EXPECT_EQ(statusOf([&] { DB::resolveLBC(cache.get(), L"test:/r.lbc", nullptr); }), mox::STATUS_UNABLE_TO_RESOLVE);
    EXPECT_EQ(lbc.decodes, 1);
    EXPECT_EQ(statusOf([&] { DB::resolveTexture(cache.get(), L"test:/t.tex", nullptr, &warnings); }),
              mox::STATUS_UNABLE_TO_RESOLVE);
    EXPECT_EQ(statusOf([&] { DB::resolveText(cache.get(), L"test:/t.txt", nullptr, &warnings); }),
              mox::STATUS_UNABLE_TO_RESOLVE);
    EXPECT_EQ(statusOf([&] { DB::resolveTable(cache.get(), L"test:/t.csv", nullptr, &warnings); }),
              mox::STATUS_UNABLE_TO_RESOLVE);
    // Four of the failing decoders wrote a warning, yet the string still holds only what the
    // caller put there.
    EXPECT_EQ(warnings, L"kept");
    for (auto [type, uri] : std::vector<std::pair<mox::ContentType, const wchar_t*>>{{mox::CT_GEOMETRY, L"test:/g.geo"},
                                                                                     {mox::CT_LBC, L"test:/r.lbc"},
                                                                                     {mox::CT_TEXTURE, L"test:/t.tex"},
                                                                                     {mox::CT_STRING, L"test:/t.txt"},
                                                                                     {mox::CT_TABLE, L"test:/t.csv"}})
        EXPECT_FALSE(DB::isCached(cache.get(), type, moxx::URI::create(uri)));
    EXPECT_EQ(sources().opened, sources().closed);
}

// A "builtin:" geometry or texture that does not exist ends with its own status and a log message,
// without falling back to the extension lookup.
TEST(DataBackend, BuiltinURIsNeverReachAnAdaptor) {
    Started library;
    testsupport::CapturingLogHandler log;
    auto cache = makeCache();
    EXPECT_EQ(statusOf([&] { DB::resolveGeometry(cache.get(), L"builtin:nosuch", nullptr, nullptr); }),
              mox::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { DB::resolveTexture(cache.get(), L"builtin:nosuch.png", nullptr, nullptr); }),
              mox::STATUS_KEY_NOT_FOUND);
    // The adaptor counts a stream as opened before it looks up the source, so zero means it was
    // not even asked for one.
    EXPECT_EQ(sources().opened, 0);
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), L"Builtin URI 'builtin:nosuch' not found."), messages.end());
    // Other kinds treat "builtin:" like any scheme: no adaptor takes it.
    EXPECT_THROW(DB::resolveText(cache.get(), L"builtin:cube", nullptr, nullptr), std::invalid_argument);
}

// No bytes and a failed read must not be confused: an empty stream is a valid, cacheable result,
// while a stream that fails at opening or halfway through gives an error and no entry.
TEST(DataBackend, BinaryDataOfAnEmptyStreamIsCachedAndAFailingStreamIsNot) {
    Started library;
    testsupport::CapturingLogHandler log;
    sources().put(L"test:/empty.bin", "");
    sources().put(L"test:/missing.bin", "", Source::FAILED_AT_OPEN);
    sources().put(L"test:/broken.bin", "abc", Source::BAD_WHILE_READING);
    sources().put(L"test:/full.bin", std::string(10000, 'z'));
    auto cache = makeCache();
    const auto empty = DB::resolveBinaryData(cache.get(), L"test:/empty.bin", nullptr, nullptr);
    EXPECT_TRUE(empty->empty());
    // Raw binary data is kept in the cache under CT_UNDEFINED.
    EXPECT_TRUE(DB::isCached(cache.get(), mox::CT_UNDEFINED, moxx::URI::create(L"test:/empty.bin")));
    EXPECT_EQ(DB::resolveBinaryData(cache.get(), L"test:/full.bin", nullptr, nullptr)->size(), 10000u);
    for (const wchar_t* uri : {L"test:/missing.bin", L"test:/broken.bin"}) {
        EXPECT_EQ(statusOf([&] { DB::resolveBinaryData(cache.get(), uri, nullptr, nullptr); }),
                  mox::STATUS_FILE_READ_FAILED);
        EXPECT_FALSE(DB::isCached(cache.get(), mox::CT_UNDEFINED, moxx::URI::create(uri)));
        // Starts with one byte so that leftovers would show: the broken source delivers "abc"
        // before it fails, and none of it may reach the caller's vector.
        std::vector<std::uint8_t> out{1};
        EXPECT_EQ(statusOf([&] { DB::readURI(moxx::URI::create(uri), out); }), mox::STATUS_FILE_READ_FAILED);
        EXPECT_EQ(out, std::vector<std::uint8_t>{1});
    }
    std::vector<std::uint8_t> out{1};
    DB::readURI(moxx::URI::create(L"test:/full.bin"), out);
    // readURI appends: the 1 byte already there plus 10000 read make 10001.
    EXPECT_EQ(out.size(), 10001u);
    EXPECT_EQ(sources().opened, sources().closed);
}

TEST(DataBackend, MaterialsAreAppendedAndNeverCached) {
    Started library;
    auto& decoder = library.decoder(L"t.mat", mox::CT_MATERIAL, {L".mat"},
                                    [](Results& results, std::istream&, mox::Cache*, const std::wstring&,
                                       const moxx::ResolveMap*, std::wstring& warnings) {
                                        moxx::MaterialBuilder builder;
                                        results.push_back(builder.createSharedAndReset());
                                        results.push_back(builder.createSharedAndReset());
                                        warnings += L"m";
                                    });
    sources().put(L"test:/a.mat", "x");
    auto cache = makeCache();
    // Begins with one null element, which must still be in front afterwards; this tells appending
    // from replacing.
    std::vector<std::shared_ptr<moxx::Material>> materials(1);
    std::wstring warnings;
    DB::resolveMaterial(cache.get(), materials, L"test:/a.mat", nullptr, &warnings);
    DB::resolveMaterial(cache.get(), materials, L"test:/a.mat", nullptr, &warnings);
    // 1 element from the start plus 2 materials from each of the two calls make 5.
    EXPECT_EQ(materials.size(), 5u);
    EXPECT_EQ(materials[0], nullptr);
    EXPECT_NE(materials[1], nullptr);
    EXPECT_EQ(warnings, L"mm");
    EXPECT_EQ(decoder.decodes, 2);
    EXPECT_FALSE(DB::isCached(cache.get(), mox::CT_MATERIAL, moxx::URI::create(L"test:/a.mat")));
}

// A decoder follows references found in asset data, so a memory URI it comes across is refused,
// directly or nested in another URI. The same URI reached through the resolve map is accepted,
// because the host wrote the map.
TEST(DataBackend, AssetDataCannotNameMemory) {
    Started library;
    testsupport::CapturingLogHandler log;
    // The memory URI holds the address of these bytes, so they must stay in place as long as the
    // URI is used. The length of 6 given below leaves out the terminating zero.
    static const char block[] = "secret";
    const std::wstring memory =
        moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(block), 6, L".bin")->getWideString();
    const MapPtr map = makeMap({{L"blob", memory}});
    std::vector<mox::Status> seen;
    std::vector<std::size_t> sizes;
    // The decoder of "test:/refs.geo" follows references as a decoder would.
    library.decoder(L"t.geo", mox::CT_GEOMETRY, {L".geo"},
                    [&](Results& results, std::istream&, mox::Cache* cache, const std::wstring&,
                        const moxx::ResolveMap* resolveMap, std::wstring&) {
                        for (const std::wstring& key : {memory, L"zip:" + memory + L"!/x.bin", std::wstring(L"blob")}) {
                            seen.push_back(statusOf([&] {
                                sizes.push_back(DB::resolveBinaryData(cache, key, resolveMap, nullptr)->size());
                            }));
                        }
                        std::vector<std::uint8_t> out;
                        // readURI takes no map, so within a decode nothing can vouch for a memory
                        // URI and it is refused.
                        seen.push_back(statusOf([&] { DB::readURI(moxx::URI::create(memory), out); }));
                        results.push_back(testGeometry());
                    });
    sources().put(L"test:/refs.geo", "");
    DB::resolveGeometry(nullptr, L"test:/refs.geo", map.get(), nullptr);
    EXPECT_EQ(seen, (std::vector<mox::Status>{mox::STATUS_UNABLE_TO_RESOLVE, mox::STATUS_UNABLE_TO_RESOLVE,
                                              mox::STATUS_OK, mox::STATUS_UNABLE_TO_RESOLVE}));
    // Only the lookup through the map reached push_back; in the refused calls the exception came
    // first.
    EXPECT_EQ(sizes, std::vector<std::size_t>{6});
    std::size_t refusals = 0;
    for (const auto& entry : log.entries())
        refusals += entry.level == mox::LOG_ERROR && entry.message.find(L"may not name memory") != std::wstring::npos;
    // One log entry for each refusal: the plain URI, the one inside "zip:" and the readURI call.
    EXPECT_EQ(refusals, 3u);
    // The host itself may name memory.
    EXPECT_EQ(DB::resolveBinaryData(nullptr, memory, nullptr, nullptr)->size(), 6u);
    // The same readURI call that was refused inside the decoder succeeds here, where no decode is
    // running.
    std::vector<std::uint8_t> out;
    DB::readURI(moxx::URI::create(memory), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), "secret");
    // A raw texture in the host's memory: its decoder reads the size from the same URI.
    const auto raw = moxx::URIUtils::addQuery(
        moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(block), 6, L".raw"),
        L"width=2&height=1&format=3");
    const auto texture = DB::resolveTexture(nullptr, raw->getWideString(), nullptr, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(texture->getBuffer()), texture->getBufferSize()), "secret");
}

TEST(DataBackend, ADecoderResolvingItsOwnKindFailsInsteadOfDeadlocking) {
    Started library;
    std::vector<mox::Status> seen;
    library.decoder(L"t.text", mox::CT_STRING, {L".txt"},
                    [&](Results& results, std::istream&, mox::Cache* cache, const std::wstring&,
                        const moxx::ResolveMap*, std::wstring&) {
                        // Texts, tables and raw data share one mutex; textures have their own.
                        seen.push_back(statusOf([&] { DB::resolveTable(cache, L"test:/t.csv", nullptr, nullptr); }));
                        // Allowed although a text decode is under way on this thread, because the
                        // texture mutex is not the one held.
                        seen.push_back(statusOf([&] { DB::resolveTexture(cache, L"test:/t.tex", nullptr, nullptr); }));
                        results.push_back(text(L"outer"));
                    });
    library.decoder(
        L"t.table", mox::CT_TABLE, {L".csv"},
        [](Results&, std::istream&, mox::Cache*, const std::wstring&, const moxx::ResolveMap*, std::wstring&) {});
    library.decoder(L"t.tex", mox::CT_TEXTURE, {L".tex"}, readTexture());
    sources().put(L"test:/a.txt", "");
    sources().put(L"test:/t.csv", "");
    sources().put(L"test:/t.tex", "abcdef");
    auto cache = makeCache();
    // The nested failure does not spoil the outer resolve: the decoder caught it through statusOf
    // and went on to push its own text.
    EXPECT_EQ(*DB::resolveText(cache.get(), L"test:/a.txt", nullptr, nullptr)->getString(), L"outer");
    // In the order of the calls: the table, whose mutex this thread already holds, fails, and the
    // texture succeeds.
    EXPECT_EQ(seen, (std::vector<mox::Status>{mox::STATUS_UNABLE_TO_RESOLVE, mox::STATUS_OK}));
}

TEST(DataBackend, ResolveHandsTheStreamBackAndLeavesNothingOnFailure) {
    Started library;
    testsupport::CapturingLogHandler log;
    library.decoder(L"t.text", mox::CT_STRING, {L".txt"},
                    [](Results& results, std::istream&, mox::Cache*, const std::wstring&, const moxx::ResolveMap*,
                       std::wstring& warnings) {
                        // Result and warning are added before the throw, so the test can see that
                        // resolve takes back both.
                        results.push_back(text(L"half"));
                        warnings += L"half";
                        throw std::runtime_error("decoder fails");
                    });
    sources().put(L"test:/a.txt", "x");
    sources().put(L"test:/gone.txt", "", Source::FAILED_AT_OPEN);
    // Calls the adaptor directly, without the backend. One adaptor serves several URIs below,
    // since it looks up the source for the URI it is given, not for the one it was created for.
    const auto adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(moxx::URI::create(L"test:/a.txt"));
    // Contents from an earlier resolve, which a failing one must leave as they are.
    Results results{text(L"earlier")};
    std::wstring warnings = L"earlier";
    EXPECT_THROW(adaptor->resolve(results, nullptr, L"test:/a.txt", mox::CT_STRING, nullptr, warnings),
                 std::runtime_error);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(warnings, L"earlier");
    EXPECT_EQ(sources().opened, 1);
    // The stream was handed back although the decoder's exception passed through.
    EXPECT_EQ(sources().closed, 1);

    try {
        adaptor->resolve(results, nullptr, L"test:/gone.txt", mox::CT_STRING, nullptr, warnings);
        ADD_FAILURE() << "an invalid stream must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "StreamAdaptor::resolve() : invalid stream, cannot decode uri 'test:/gone.txt'");
    }
    // A stream that failed at opening is still an object the adaptor created, so it has to be
    // handed back as well.
    EXPECT_EQ(sources().closed, 2);
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        L"StreamAdaptor::resolve() : invalid stream, cannot decode uri 'test:/gone.txt'"),
              messages.end());
    // No decoder for the content type: the manager's error, and the stream is handed back.
    EXPECT_THROW(adaptor->resolve(results, nullptr, L"test:/a.txt", mox::CT_GEOMETRY, nullptr, warnings),
                 std::invalid_argument);
    // Covers the last call too, where the stream was opened before the lookup for a geometry
    // decoder threw.
    EXPECT_EQ(sources().opened, sources().closed);
}

// A decoder that reads lines until the stream is no longer good takes a failed read for the end;
// the resolve still fails instead of handing back the part read.
TEST(DataBackend, AStreamGoneBadWhileDecodingFailsTheResolve) {
    Started library;
    testsupport::CapturingLogHandler log;
    library.decoder(L"t.lines", mox::CT_STRING, {L".txt"},
                    [](Results& results, std::istream& stream, mox::Cache*, const std::wstring&,
                       const moxx::ResolveMap*, std::wstring&) {
                        // The loop ends in the same way at the end of the data and on a failed
                        // read, so the decoder itself reports no error.
                        std::string all, line;
                        while (std::getline(stream, line))
                            all += line;
                        results.push_back(text(std::wstring(all.begin(), all.end())));
                    });
    // The first getline yields "first line". The second reads "second", then the buffer throws,
    // the stream turns that into badbit and the loop stops, so the decoder pushes only "first
    // line" as if it were the entire text.
    sources().put(L"test:/cut.txt", "first line\nsecond", Source::BAD_WHILE_READING);
    sources().put(L"test:/whole.txt", "first line\nsecond");
    const auto adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(moxx::URI::create(L"test:/cut.txt"));
    Results results;
    std::wstring warnings;
    EXPECT_THROW(adaptor->resolve(results, nullptr, L"test:/cut.txt", mox::CT_STRING, nullptr, warnings),
                 std::runtime_error);
    EXPECT_TRUE(results.empty());
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        L"StreamAdaptor::resolve() : the stream failed while decoding uri 'test:/cut.txt'"),
              messages.end());
    // The same bytes from a sound stream: reading to the end leaves eofbit and failbit set, and
    // resolve must not take these for a failure.
    adaptor->resolve(results, nullptr, L"test:/whole.txt", mox::CT_STRING, nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(sources().opened, sources().closed);
}

// The first checks run before anything has started the library, so there is no extension manager
// to ask; this too relies on the test having its own process.
TEST(DataBackend, WithoutAManagerAResolveFailsWithNotInitialized) {
    // Before start-up.
    EXPECT_EQ(statusOf([] { DB::resolveText(nullptr, L"test:/a.txt", nullptr, nullptr); }),
              mox::STATUS_NOT_INITIALIZED);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(statusOf([&] { DB::readURI(moxx::URI::create(L"test:/a.txt"), out); }), mox::STATUS_NOT_INITIALIZED);
    {
        Started library;
        library.decoder(L"t.text", mox::CT_STRING, {L".txt"}, readText());
        sources().put(L"test:/a.txt", "alpha");
        auto cache = makeCache();
        DB::resolveText(cache.get(), L"test:/a.txt", nullptr, nullptr);
        // Ends the library ahead of the destructor, which then finds the handle null and does
        // nothing. The cache is a separate object and stays usable.
        library.shutdown();
        // After shutdown: what the cache holds is still served; anything else fails cleanly.
        EXPECT_EQ(*DB::resolveText(cache.get(), L"test:/a.txt", nullptr, nullptr)->getString(), L"alpha");
        // This text is not in the cache, so the backend needs the manager and fails there, before
        // any source is looked up.
        EXPECT_EQ(statusOf([&] { DB::resolveText(cache.get(), L"test:/b.txt", nullptr, nullptr); }),
                  mox::STATUS_NOT_INITIALIZED);
    }
}

} // namespace
