/*
 * Exercises a cache of two kinds of entries: transient blobs, which are objects the cache deletes
 * once nobody holds them, and persistent blobs, which are byte blocks kept by a lock count and a
 * reference count. Inserting takes the first hold or lock, getting adds a hold or reference, and
 * the matching release or unlock gives it back. Counts, ids and hashes are read from the XML dump,
 * so many cases search its text. The non-redundant cache type also merges equal byte blocks, and
 * textures whose blobs are equal. Each case builds its own cache, so nothing carries over between
 * them.
 */
#include "mox/Cache.h"
#include "resources/ContentHash.h"
#include "resources/DefaultCache.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using mox::Cache;
using mox::CacheObject;

// A transient blob that records its deletion.
struct Blob : Cache::TransientBlob {
    // The set must outlive every blob that refers to it. The cases therefore declare it before the
    // cache: locals die in reverse order, and the cache's teardown may still delete blobs that
    // write into the set.
    explicit Blob(std::set<const Blob*>& deleted) : deleted(deleted) {}
    ~Blob() override { deleted.insert(this); }
    // The cache takes an untyped pointer, so the cast to the base has to happen here, while the
    // type is still known. The address handed over is then that of the TransientBlob part, and the
    // same value can be compared with what the cache returns.
    const void* ptr() const { return static_cast<const Cache::TransientBlob*>(this); }
    std::set<const Blob*>& deleted;
};

// Ends a cache through its own destroy() instead of delete. unique_ptr does not call its deleter
// for null, so the check matters only for direct calls.
struct DestroyCache {
    void operator()(CacheObject* c) const {
        if (c != nullptr)
            c->destroy();
    }
};
using CachePtr = std::unique_ptr<CacheObject, DestroyCache>;

CachePtr makeCache(CacheObject::CacheType type = CacheObject::CACHE_TYPE_DEFAULT) {
    return CachePtr(CacheObject::create(type));
}

// The texture sub-cache, with its persistent blobs, is written only while it holds a key: the
// transient blob under "shown" makes it appear.
struct ShownTextures {
    struct Plain : Cache::TransientBlob {};
    // The insert leaves one hold on the blob, so a flush during this object's life cannot take the
    // key away.
    explicit ShownTextures(CacheObject& cache) : cache(cache) {
        const Cache::TransientBlob* blob = new Plain();
        cache.insertTransientBlob(mox::CT_TEXTURE, L"shown", blob);
    }
    // Released: the cache deletes the blob with itself.
    ~ShownTextures() { cache.releaseTransientBlob(mox::CT_TEXTURE, L"shown"); }
    // Used again in the destructor, so a ShownTextures must be declared after its cache and die
    // before it.
    CacheObject& cache;
};

// Works in two passes: the call with a null buffer only reports the capacity needed, the second
// one fills a string of that size. The capacity includes the terminating zero, which is cut off at
// the end. An empty cache gives 62 characters, so capacity is 63 and the text is resized to 62.
std::string xmlOf(const CacheObject& cache) {
    std::size_t capacity = 0;
    cache.toXML(nullptr, &capacity);
    std::string text(capacity, '\0');
    // Starts as an error, so that a toXML which never sets the status fails the check below.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    cache.toXML(text.data(), &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    text.resize(capacity - 1);
    return text;
}

// The search goes on one character after each match, so overlapping matches would count too: "aa"
// is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Builds the hash element as the dump writes it, with 16 upper-case digits and leading zeros. The
// text has 6 + 2 + 16 + 7 = 31 characters, which with the terminator fills the buffer exactly.
std::string hashText(std::uint64_t hash) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "<hash>0x%016llX</hash>", static_cast<unsigned long long>(hash));
    return buffer;
}

TEST(Cache, CreateKnowsTwoTypes) {
    EXPECT_NE(makeCache(CacheObject::CACHE_TYPE_DEFAULT), nullptr);
    EXPECT_NE(makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT), nullptr);
    // An unknown type gives null and no exception, so a caller of create has to check the result.
    EXPECT_EQ(CacheObject::create(static_cast<CacheObject::CacheType>(2)), nullptr);
    EXPECT_EQ(CacheObject::create(static_cast<CacheObject::CacheType>(-1)), nullptr);
}

TEST(Cache, NewCacheXML) {
    // The whole text is compared, so tag spelling, tabs and line breaks are all part of what is
    // expected.
    EXPECT_EQ(xmlOf(*makeCache()), "<DefaultCache>\n\t<nonRedundand>0</nonRedundand>\n</DefaultCache>");
    EXPECT_EQ(xmlOf(*makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT)),
              "<DefaultCache>\n\t<nonRedundand>1</nonRedundand>\n</DefaultCache>");
}

TEST(Cache, HoldCountsDecideWhatFlushAndRemoveDelete) {
    std::set<const Blob*> deleted;
    auto cache = makeCache();
    auto* a = new Blob(deleted);
    auto* b = new Blob(deleted);
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_STRING, L"a", a->ptr()), a->ptr());
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_STRING, L"b", b->ptr()), b->ptr());

    // a: held by a reader between get and release; b: released twice, below 0.
    EXPECT_EQ(cache->getTransientBlob(mox::CT_STRING, L"a"), a->ptr());
    // The count of b goes from 1 to 0 to -1. Transient counts may fall below zero, unlike
    // persistent ones, and such an entry is as free as one at 0.
    cache->releaseTransientBlob(mox::CT_STRING, L"b");
    cache->releaseTransientBlob(mox::CT_STRING, L"b");
    EXPECT_NE(xmlOf(*cache).find("<RefCount>-1</RefCount>"), std::string::npos);

    cache->flush(mox::CT_STRING);
    EXPECT_EQ(deleted, (std::set<const Blob*>{b}));
    EXPECT_EQ(cache->getTransientBlob(mox::CT_STRING, L"b"), nullptr);

    // a is held twice now (insert and get): remove leaves it in place.
    cache->removeTransientBlob(mox::CT_STRING, L"a");
    EXPECT_EQ(cache->getTransientBlob(mox::CT_STRING, L"a"), a->ptr());
    // Three holds have to go: the insert and the two gets. The remove that was refused did not
    // change the count.
    for (int i = 0; i < 3; ++i)
        cache->releaseTransientBlob(mox::CT_STRING, L"a");
    // Another content type is another sub-cache: flushing it leaves a alone.
    cache->flush(mox::CT_TABLE);
    EXPECT_EQ(deleted.count(a), 0u);
    // Now the count is 0, so the same call that left the blob in place before deletes it.
    cache->removeTransientBlob(mox::CT_STRING, L"a");
    EXPECT_EQ(deleted.count(a), 1u);
    EXPECT_EQ(cache->getTransientBlob(mox::CT_STRING, L"a"), nullptr);
    // Absent keys: nothing happens.
    cache->releaseTransientBlob(mox::CT_STRING, L"a");
    cache->removeTransientBlob(mox::CT_STRING, L"a");
}

TEST(Cache, AReinsertMapsTheKeyAnewAndNeverLeaksTheDisplacedEntry) {
    std::set<const Blob*> deleted;
    auto* first = new Blob(deleted);
    auto* second = new Blob(deleted);
    auto* third = new Blob(deleted);
    {
        // The inner scope ends the cache before the last check, while the set of deleted blobs is
        // still alive.
        auto cache = makeCache();
        cache->insertTransientBlob(mox::CT_GEOMETRY, L"k", first->ptr());
        // Brings the first entry from 1 to 0, which is what lets the next insert delete it.
        cache->releaseTransientBlob(mox::CT_GEOMETRY, L"k");
        // Nobody holds the first entry: displaced and deleted at once.
        cache->insertTransientBlob(mox::CT_GEOMETRY, L"k", second->ptr());
        EXPECT_EQ(deleted, (std::set<const Blob*>{first}));
        EXPECT_EQ(cache->getTransientBlob(mox::CT_GEOMETRY, L"k"), second->ptr());
        const std::string xml = xmlOf(*cache);
        // Id 2 shows that the reinsert made a new entry and pointed the key at it, and did not
        // refill the old one.
        EXPECT_NE(xml.find("<key>k</key>\n\t<id>2</id>"), std::string::npos);

        // The second entry is held (insert and get): displaced, kept while the cache lives.
        cache->insertTransientBlob(mox::CT_GEOMETRY, L"k", third->ptr());
        EXPECT_EQ(deleted.count(second), 0u);
        EXPECT_EQ(cache->getTransientBlob(mox::CT_GEOMETRY, L"k"), third->ptr());
        cache->flushAll();
        // The second entry still has its two holds, and no key leads to it any more, so no release
        // can reach it. It has to stay, because its holders may still use the pointer.
        EXPECT_EQ(deleted.count(second), 0u);
        // Both releases reach the third entry, which the key now names: one for its insert, one
        // for the get.
        cache->releaseTransientBlob(mox::CT_GEOMETRY, L"k");
        cache->releaseTransientBlob(mox::CT_GEOMETRY, L"k");
    }
    // Teardown deletes the free third entry and the displaced second one, which no key reaches.
    EXPECT_EQ(deleted, (std::set<const Blob*>{first, second, third}));
}

TEST(Cache, TheSameBlobOfferedAgainIsOneMoreHold) {
    std::set<const Blob*> deleted;
    auto cache = makeCache();
    auto* a = new Blob(deleted);
    cache->insertTransientBlob(mox::CT_STRING, L"a", a->ptr());
    // Handled as a replacement, this would leave two entries owning one blob, which would then be
    // deleted twice. Instead the count of the one entry goes from 1 to 2.
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_STRING, L"a", a->ptr()), a->ptr());
    EXPECT_TRUE(deleted.empty());
    // Two releases are needed to reach 0, one for each insert. Only then may flushAll delete the
    // blob.
    cache->releaseTransientBlob(mox::CT_STRING, L"a");
    cache->releaseTransientBlob(mox::CT_STRING, L"a");
    cache->flushAll();
    EXPECT_EQ(deleted, (std::set<const Blob*>{a}));
}

TEST(Cache, TypesOutsideTheTablesAreRefused) {
    std::set<const Blob*> deleted;
    auto cache = makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT);
    const std::string before = xmlOf(*cache);
    // Lives on the stack, which is possible only because a refused insert leaves ownership with
    // the caller.
    Blob blob(deleted);
    const std::uint8_t bytes[2] = {1, 2};
    std::uint64_t size = 0;
    // Only the insert throws. For the other calls an unknown content type is like an absent key:
    // get returns null, and release, remove and flush do nothing.
    for (int type : {-1, 14, 1000}) {
        const auto ct = static_cast<mox::ContentType>(type);
        EXPECT_THROW(cache->insertTransientBlob(ct, L"k", blob.ptr()), std::out_of_range);
        EXPECT_EQ(cache->getTransientBlob(ct, L"k"), nullptr);
        EXPECT_FALSE(cache->hasPersistentBlobs(ct, L"k"));
        cache->releaseTransientBlob(ct, L"k");
        cache->removeTransientBlob(ct, L"k");
        cache->flush(ct);
    }
    // Here the get throws as well, as it does for an absent key, since it has no null result for a
    // miss. Release and unlock ignore the unknown type.
    for (int type : {-1, 2, 7}) {
        const auto bt = static_cast<Cache::PersistentBlobType>(type);
        EXPECT_THROW(cache->insertPersistentBlob(bt, L"k", bytes, 2), std::out_of_range);
        EXPECT_THROW(cache->getPersistentBlob(bt, L"k", &size), std::out_of_range);
        cache->releasePersistentBlob(bt, L"k");
        cache->unlockPersistentBlob(bt, L"k");
    }
    EXPECT_TRUE(deleted.empty());
    // An equal dump shows that none of the refused calls left an entry or a sub-cache behind.
    EXPECT_EQ(xmlOf(*cache), before);
}

TEST(Cache, PersistentCountsNeverGoBelowZero) {
    for (auto type : {CacheObject::CACHE_TYPE_DEFAULT, CacheObject::CACHE_TYPE_NONREDUNDANT}) {
        auto cache = makeCache(type);
        const std::uint8_t bytes[3] = {7, 8, 9};
        // The insert gives a lock count of 1 and a reference count of 0.
        cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p", bytes, 3);
        const ShownTextures shown(*cache);
        // No reference is held: these releases change nothing.
        cache->releasePersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p");
        cache->releasePersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p");
        std::uint64_t size = 0;
        const auto* data =
            static_cast<const std::uint8_t*>(cache->getPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p", &size));
        // Must hold before the memcmp, which reads three bytes from the returned block.
        ASSERT_EQ(size, 3u);
        EXPECT_EQ(std::memcmp(data, bytes, 3), 0);
        // The cache keeps its own copy, so the caller's buffer need not outlive the insert.
        EXPECT_NE(data, bytes);
        const std::string xml = xmlOf(*cache);
        // The get raised the references from 0 to 1. Had the two early releases counted, the value
        // here would be -1.
        EXPECT_NE(xml.find("<lockCount>1</lockCount>\n\t<refCount>1</refCount>"), std::string::npos) << xml;

        cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p");
        cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p"); // already 0
        // The reference keeps the bytes.
        EXPECT_EQ(data[2], 9);
        // With the lock count already 0, dropping the last reference removes the blob. From here
        // on data dangles and must not be read.
        cache->releasePersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p");
        try {
            // A missing key is reported by exception. The text is compared too, so changing the
            // message breaks this case.
            cache->getPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p", &size);
            ADD_FAILURE() << "the blob should be gone";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Unable to find key in unordered_map.");
        }
        // Absent keys: nothing happens.
        cache->releasePersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p");
        cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"p");
    }
}

TEST(Cache, NonRedundantBlobsShareIdenticalBytes) {
    auto cache = makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT);
    const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
    // The same bytes at another address, so the sharing below can only come from comparing
    // contents.
    std::vector<std::uint8_t> copy(bytes, bytes + 5);
    const ShownTextures shown(*cache);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"A", bytes, 5);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B", copy.data(), 5);
    std::uint64_t size = 0;
    const void* a = cache->getPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"A", &size);
    const void* b = cache->getPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B", &size);
    EXPECT_EQ(a, b);
    // These undo the references of the two gets. The entry stays because both inserts still lock
    // it.
    cache->releasePersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"A");
    cache->releasePersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B");
    const std::string xml = xmlOf(*cache);
    // One entry carries both keys, and its lock count of 2 is the sum of their inserts.
    EXPECT_EQ(count(xml, "<PersistentEntry>"), 1u);
    EXPECT_NE(xml.find("<lockCount>2</lockCount>"), std::string::npos);
    EXPECT_NE(xml.find(hashText(resources::contentHash(bytes, 5))), std::string::npos) << xml;

    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"A");
    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B");
    // Each key gave back its own lock. At 0 the shared entry went away, and with it both keys.
    EXPECT_THROW(cache->getPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"A", &size), std::out_of_range);
    EXPECT_THROW(cache->getPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B", &size), std::out_of_range);
    // The same bytes come back after their entry was removed. A lock count of 1 shows a fresh
    // entry, with nothing left over from the old one.
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B", bytes, 5);
    const std::string after = xmlOf(*cache);
    EXPECT_EQ(count(after, "<PersistentEntry>"), 1u);
    EXPECT_NE(after.find("<lockCount>1</lockCount>"), std::string::npos);
    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B");

    // The default cache copies per key.
    auto plain = makeCache();
    plain->insertPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"A", bytes, 5);
    plain->insertPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B", bytes, 5);
    const ShownTextures shownPlain(*plain);
    EXPECT_EQ(count(xmlOf(*plain), "<PersistentEntry>"), 2u);
    plain->unlockPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"A");
    plain->unlockPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"B");
}

// The fold step is a bijection of the word, so a second block of the same length and hash can
// be built: its second word undoes the difference of the first.
std::uint64_t inverseOdd(std::uint64_t m) {
    std::uint64_t x = m; // Newton: x = x * (2 - m * x), doubling the correct bits each time
    // The multiplier must be odd, as an even one has no inverse modulo 2^64. An odd m is its own
    // inverse in the lowest 3 bits, so the correct bits grow 3, 6, 12, 24, 48, 96 and five rounds
    // already cover 64. For m = 3 the first round gives x = -21, and 3 * -21 = -63, which is 1
    // modulo 64.
    for (int i = 0; i < 6; ++i)
        x *= 2 - m * x;
    return x;
}

// The part of the hash step that depends on the word alone, before it is combined with the running
// hash. Multiplier and shift must match those of contentHash, or the block built from them does
// not collide.
std::uint64_t mix(std::uint64_t v) {
    const std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    std::uint64_t k = v * m;
    k ^= k >> 47;
    return k * m;
}

// Takes the steps of mix back in reverse order: the last multiplication, the shift, the first
// multiplication. The shift undoes itself because a second pass would only add k >> 94, which is 0
// for 64 bits.
std::uint64_t unmix(std::uint64_t k) {
    const std::uint64_t mi = inverseOdd(0xc6a4a7935bd1e995ULL);
    k *= mi;
    k ^= k >> 47; // its own inverse for a shift of 47
    return k * mi;
}

// Lays out two words with the low byte first, whatever the byte order of the machine. Sixteen
// bytes are two full hash words with no single bytes left over.
std::vector<std::uint8_t> words(std::uint64_t a, std::uint64_t b) {
    std::vector<std::uint8_t> out(16);
    for (int i = 0; i < 8; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
        out[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    return out;
}

TEST(Cache, EqualHashesOfDifferentBytesAreTwoEntries) {
    const std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    // The hash after the first word. It starts at 0, so the exclusive or with mix(w) gives mix(w)
    // itself. The second word is then combined as h1(a) ^ mix(b), and equal values there give
    // equal hashes at the end.
    const auto h1 = [&](std::uint64_t w) { return (mix(w) * m) + 0xe6546b64ULL; };
    const std::uint64_t a1 = 1, b1 = 2;
    const std::uint64_t a2 = 3;
    // h1(a1) ^ mix(b1) == h1(a2) ^ mix(b2)
    const std::uint64_t b2 = unmix(h1(a1) ^ mix(b1) ^ h1(a2));
    const auto first = words(a1, b1);
    const auto second = words(a2, b2);
    // This and the hash check below secure the premise of the case. If contentHash changes, it
    // stops here and not at a puzzling entry count.
    ASSERT_NE(first, second);
    const std::uint64_t hash = resources::contentHash(first.data(), 16);
    ASSERT_EQ(hash, resources::contentHash(second.data(), 16));

    auto cache = makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"first", first.data(), 16);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"second", second.data(), 16);
    const ShownTextures shown(*cache);
    // Same hash as a 1-byte block too: sizes differ.
    const std::uint8_t one = 5;
    // Only the first 8 bytes are inserted, the word 5. The hash folds a leftover byte as a word of
    // its own value, so the single byte 5 takes the same step.
    const auto eight = words(5, 0);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"one", &one, 1);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"eight", eight.data(), 8);
    ASSERT_EQ(resources::contentHash(&one, 1), resources::contentHash(eight.data(), 8));
    const std::string xml = xmlOf(*cache);
    EXPECT_EQ(count(xml, "<PersistentEntry>"), 4u);
    // Both entries of the pair show the same hash, so the hash can only narrow the search and the
    // bytes decide.
    EXPECT_EQ(count(xml, hashText(hash)), 2u);
    std::uint64_t size = 0;
    const auto* read =
        static_cast<const std::uint8_t*>(cache->getPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"second", &size));
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + size), second);
    cache->releasePersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"second");
    // Removing one of the colliding pair leaves the other findable by its bytes.
    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"first");
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"again", second.data(), 16);
    // Four entries, less "first", and "again" joins "second". If the removal had also lost the way
    // to "second", "again" would have made a new entry and the count would be 4.
    EXPECT_EQ(count(xmlOf(*cache), "<PersistentEntry>"), 3u);
    // "second" and "again" lock the same entry, so both keys have to be unlocked to free it.
    for (const wchar_t* key : {L"second", L"again", L"one", L"eight"})
        cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, key);
}

TEST(Cache, NonRedundantTexturesWithSharedBlobsShareOneEntry) {
    std::set<const Blob*> deleted;
    auto cache = makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT);
    const std::uint8_t header[4] = {1, 1, 1, 1};
    const std::uint8_t pixels[3] = {9, 9, 9};
    // The persistent blobs go in before the textures, because a texture insert is matched by the
    // blobs stored under its key. Both keys get equal bytes and so lead to the same two blocks.
    for (const wchar_t* key : {L"x.raw", L"y.raw"}) {
        cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, key, pixels, 3);
        cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, key, header, 4);
    }
    auto* x = new Blob(deleted);
    Blob y(deleted);
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_TEXTURE, L"x.raw", x->ptr()), x->ptr());
    // The offered blob is not stored: y stays with the caller.
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_TEXTURE, L"y.raw", y.ptr()), x->ptr());
    const std::string xml = xmlOf(*cache);
    EXPECT_EQ(count(xml, "<TransientEntry>"), 1u);
    // The second insert returned the stored blob and counted as one more hold on it.
    EXPECT_NE(xml.find("<RefCount>2</RefCount>"), std::string::npos);
    EXPECT_NE(xml.find("key=\"persistentIds\" type=\"int64_array\""), std::string::npos) << xml;
    EXPECT_EQ(cache->getTransientBlob(mox::CT_TEXTURE, L"y.raw"), x->ptr());
    // The count belongs to the entry and not to a key, so three releases through y.raw also give
    // back the hold taken through x.raw: 2 from the inserts and 1 from the get.
    for (int i = 0; i < 3; ++i)
        cache->releaseTransientBlob(mox::CT_TEXTURE, L"y.raw");

    // Removing through one key deletes the shared entry, so the other key must stop finding it
    // too, or it would return a deleted blob.
    cache->removeTransientBlob(mox::CT_TEXTURE, L"x.raw");
    EXPECT_EQ(deleted.count(x), 1u);
    EXPECT_EQ(cache->getTransientBlob(mox::CT_TEXTURE, L"y.raw"), nullptr);

    // A new insert finds no stale signature entry.
    auto* z = new Blob(deleted);
    // The persistent blobs of y.raw are still there, so this insert has the same signature as
    // before. A leftover signature entry would return x, which is already deleted.
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_TEXTURE, L"y.raw", z->ptr()), z->ptr());
    cache->releaseTransientBlob(mox::CT_TEXTURE, L"y.raw");
    for (const wchar_t* key : {L"x.raw", L"y.raw"}) {
        cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, key);
        cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, key);
    }
}

TEST(Cache, NonRedundantTexturesWithoutBlobsAreStoredUnshared) {
    std::set<const Blob*> deleted;
    auto cache = makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT);
    const std::uint8_t pixels[3] = {9, 9, 9};
    // Only the pixel blob: an incomplete signature.
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"a", pixels, 3);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"b", pixels, 3);
    auto* a = new Blob(deleted);
    auto* b = new Blob(deleted);
    auto* c = new Blob(deleted);
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_TEXTURE, L"a", a->ptr()), a->ptr());
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_TEXTURE, L"b", b->ptr()), b->ptr());
    EXPECT_EQ(cache->insertTransientBlob(mox::CT_TEXTURE, L"c", c->ptr()), c->ptr());
    const std::string xml = xmlOf(*cache);
    // Equal pixels alone do not merge textures: without the header two different images could look
    // the same, so each key keeps its own blob.
    EXPECT_EQ(count(xml, "<TransientEntry>"), 3u);
    EXPECT_EQ(count(xml, "persistentIds"), 0u);
    for (const wchar_t* key : {L"a", L"b", L"c"})
        cache->releaseTransientBlob(mox::CT_TEXTURE, key);
    cache->flushAll();
    EXPECT_EQ(deleted.size(), 3u);
    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"a");
    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"b");
}

TEST(Cache, XMLOfAFilledCacheIsWellFormed) {
    if (!testsupport::haveProgram("xmllint"))
        MOX_SKIP_WITHOUT_CHECKER("xmllint not installed");
    std::set<const Blob*> deleted;
    auto cache = makeCache(CacheObject::CACHE_TYPE_NONREDUNDANT);
    const std::uint8_t bytes[2] = {1, 2};
    // The key contains characters that XML reserves, so the dump is well formed only if they are
    // escaped.
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"a&b<c>.raw", bytes, 2);
    cache->insertPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"a&b<c>.raw", bytes, 2);
    auto* blob = new Blob(deleted);
    cache->insertTransientBlob(mox::CT_TEXTURE, L"a&b<c>.raw", blob->ptr());
    cache->insertTransientBlob(mox::CT_STRING, L"t\u00e9xt", (new Blob(deleted))->ptr());
    testsupport::TempDir dir;
    const auto file = dir.path() / "cache.xml";
    const std::string xml = xmlOf(*cache);
    testsupport::writeFileBytes(file, xml.data(), xml.size());
    // Sends the checker's messages to the standard output too, so that a failure below can print
    // them next to the XML.
    const auto result = testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(file.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output << xml;
    // One sub-cache for textures and one for strings. The two persistent caches counted next are
    // those for pixels and headers, which stay apart although their bytes are equal.
    EXPECT_EQ(count(xml, "<ContentTypeCache>"), 2u);
    EXPECT_EQ(count(xml, "<PersistentBlobCache>"), 2u);
    // The wide character U+00E9 must come out as the two UTF-8 bytes C3 A9.
    EXPECT_NE(xml.find("<key>t\xc3\xa9xt</key>"), std::string::npos);
    cache->releaseTransientBlob(mox::CT_TEXTURE, L"a&b<c>.raw");
    cache->releaseTransientBlob(mox::CT_STRING, L"t\u00e9xt");
    cache->flushAll();
    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_PIXELS, L"a&b<c>.raw");
    cache->unlockPersistentBlob(Cache::PERSISTENT_BLOB_HEADER, L"a&b<c>.raw");
}

TEST(Cache, TruncatedXMLReportsTheNeededCapacity) {
    auto cache = makeCache();
    char buffer[10];
    std::size_t capacity = sizeof buffer;
    // Starts as OK, so the check shows that the call itself reported the truncation.
    mox::Status status = mox::STATUS_OK;
    cache->toXML(buffer, &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    // The capacity comes back as the full need, 62 characters and the terminator, and not as what
    // was written. A caller can allocate that much and call again.
    EXPECT_EQ(capacity, std::string("<DefaultCache>\n\t<nonRedundand>0</nonRedundand>\n</DefaultCache>").size() + 1);
    // Ten bytes hold nine characters and the terminating zero, so even a cut text is a valid C
    // string.
    EXPECT_STREQ(buffer, "<DefaultC");
}

// The content hash against the same steps folded by Python.
TEST(Cache, ContentHashAgreesWithAPythonFold) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not installed");
    // Each argument is the block in hexadecimal followed by "x", so that an empty block
    // survives the shell.
    const std::string script = "import sys\n"
                               "M=0xc6a4a7935bd1e995; F=(1<<64)-1\n"
                               "def step(h,v):\n"
                               "  k=(v*M)&F; k^=k>>47; k=(k*M)&F; h^=k; h=(h*M)&F; return (h+0xe6546b64)&F\n"
                               "for arg in sys.argv[1:]:\n"
                               "  d=bytes.fromhex(arg[:-1]); h=0; n=len(d)//8*8\n"
                               "  for i in range(0,n,8): h=step(h,int.from_bytes(d[i:i+8],'little'))\n"
                               "  for b in d[n:]: h=step(h,b)\n"
                               "  print(h)\n";
    // The blocks cover no bytes at all, one word with one byte left over, a single byte and two
    // words with seven bytes left over. Several bytes have the top bit set, which would show up if
    // they were widened with a sign.
    const std::vector<std::vector<std::uint8_t>> blocks = {
        {}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xff}, {0x80}, std::vector<std::uint8_t>(23, 0xa5)};
    std::string args;
    std::string expected;
    for (const auto& block : blocks) {
        args += " ";
        for (std::uint8_t b : block) {
            // Two digits and the terminator.
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            args += hex;
        }
        args += "x";
        expected += std::to_string(resources::contentHash(block.data(), block.size())) + "\n";
    }
    // The arguments need no quoting, being only hexadecimal digits and "x". Only the script does.
    const auto result = testsupport::runCommand("python3 -c " + testsupport::shellQuote(script) + args);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, expected);
    // A null pointer is accepted with size 0, and the result is the start value of the fold.
    EXPECT_EQ(resources::contentHash(nullptr, 0), 0u);
}

} // namespace
