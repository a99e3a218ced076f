/*
 * Checks that a resolve map with a downstream map gives the same answers to eight threads at once
 * as to a single one. One function collects the answers of lookups, reverse lookups and searches
 * in a comparable record. It runs first on a reference pair of maps, then in parallel on a fresh
 * pair with the same entries, and the records are compared after all threads have been joined.
 */
#include "ResolveMapTestSupport.h"

#include "moxx/URI.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace resolvemaptest;

// What one thread sees of a map: every key resolved, reverse lookups, key list and searches.
struct Observation {
    std::vector<std::wstring> uris;
    std::vector<std::size_t> reverseCounts;
    std::vector<std::wstring> searches;
    std::size_t keyCount = 0;
    bool operator==(const Observation&) const = default;
};

const std::vector<std::wstring> queries = {L"", L"Ext=png", L"Name=k1*", L"Project=Q", L"$.*7\\\\.png", L"k3?.png"};

// Each round starts a new record and only the last is returned; the earlier rounds serve to repeat
// the calls while other threads are running.
Observation observe(const mox::ResolveMap& map, const std::vector<std::wstring>& keys, int rounds) {
    // The cast to a reference throws std::bad_cast if the map lacks the extended interface, so it
    // needs no null check.
    const auto& ext = dynamic_cast<const moxx::ResolveMap&>(map);
    Observation seen;
    for (int round = 0; round < rounds; ++round) {
        seen = Observation();
        for (const auto& key : keys) {
            const auto uri = ext.resolveKey(key);
            seen.uris.push_back(uri ? uri->getWideString() : L"<none>");
            seen.reverseCounts.push_back(uri ? ext.getKeysForURI(uri).size() : 0);
            const wchar_t* text = map.getString(key.c_str());
            // The mark becomes part of the compared text, so a thread whose getString result
            // deviates from the reference run fails the final comparison.
            if (text == nullptr || (uri && text != uri->getWideString()))
                seen.uris.back() += L" <getString differs>";
        }
        for (const auto& q : queries)
            seen.searches.push_back(ext.searchKey(L"P", q));
        std::size_t count = 0;
        map.getKeys(&count);
        seen.keyCount = count;
    }
    return seen;
}

TEST(ResolveMapConcurrency, EightThreadsAgreeWithOne) {
    Entries downstreamEntries, ownEntries;
    std::vector<std::wstring> keys;
    for (int i = 0; i < 400; ++i) {
        const std::wstring n = std::to_wstring(i);
        downstreamEntries.push_back({L"/Q/k" + n + L".png", L"file:/q/k" + n + L".png"});
        ownEntries.push_back({L"/P/assets/k" + n + L".png", L"file:/p/k" + n + L".png"});
        // This key has the same URI as the one before it, so a reverse lookup has more than one
        // key to find.
        ownEntries.push_back({L"assets/k" + n + L".png", L"file:/p/k" + n + L".png"});
        ownEntries.push_back({L"/P/m" + n + L".obj", L"lmp:file:/p/x.lmp!/m" + n + L".obj?v=" + n});
        keys.push_back(L"/Q/k" + n + L".png");
        keys.push_back(L"/P/assets/k" + n + L".png");
        keys.push_back(L"assets/k" + n + L".png");
        keys.push_back(L"/P/m" + n + L".obj");
        keys.push_back(L"/none" + n);
    }
    const MapPtr referenceDownstream = makeMap(downstreamEntries);
    const MapPtr reference = makeMap(ownEntries, referenceDownstream.get());
    const Observation expected = observe(*reference, keys, 1);
    // Each of the 400 steps adds one downstream key and three own keys, 400 * 4 = 1600. The
    // "/none" keys are only asked for, never added.
    EXPECT_EQ(expected.keyCount, 1600u);

    // Fresh maps, so that the threads race to fill the caches.
    const MapPtr downstream = makeMap(downstreamEntries);
    const MapPtr map = makeMap(ownEntries, downstream.get());
    // The vector has its full size before a thread starts and is not resized later, so each thread
    // can write its own element without a lock.
    std::vector<Observation> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = observe(*map, keys, 3); });
    for (auto& thread : threads)
        thread.join();
    for (const Observation& s : seen)
        EXPECT_TRUE(s == expected);
}

} // namespace
