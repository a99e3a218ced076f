// Import prefixes of rule methods, from their encoded names and the file's "_$IMPORTS".
#include "RulesTestSupport.h"

#include "util/RuntimeErrorST.h"

#include <thread>

using namespace rulestest;

namespace {

// A file whose method f calls the rule name (undefined, ()V) after the given file lines.
std::shared_ptr<LBC> fileCalling(const std::string& name, const std::string& fileLines) {
    // The builtin call is there for the test that needs an entry of another kind than a rule call;
    // the prefix tests do not use it.
    return link("class T\n" + fileLines + "method f ()V\n  code\n    invokestatic rule:" + name +
                "()V\n    invokestatic builtin:extrude(D)V\n    return\n  end\nend\n");
}

std::wstring prefixOf(const std::string& name, const std::string& fileLines) {
    auto lbc = fileCalling(name, fileLines);
    // Methods are looked up by name and descriptor together, such as plain()V, and at throws if
    // the call did not get into the map.
    return *lbc->getImportPrefix(lbc->methodsByKey.at(util::StringUtils::fromUTF8(name) + L"()V"));
}

} // namespace

// The part between the first and the last dollar sign names the import, and the prefix is the
// first folder of its path: a$z$b looks up z, finds /Other/z and gives Other. In b$c a dollar
// stands for a dot. A leading _$r_ or _$f_ is removed and the name ends at the next dollar. A path
// counts only after the matching fullPrefix, even in a later annotation, and gives an empty prefix
// without a leading slash and a second one.
TEST(ImportPrefix, ComesFromTheEncodedNameAndTheImportPath) {
    const std::string imports = "import x /Proj/rules/main z /Other/z\n";
    struct Case {
        std::string name, fileLines;
        std::wstring prefix;
    } cases[] = {
        {"plain", imports, L""},
        {"one$dollar", imports, L""},
        {"a$_$r_x$y$b", imports, L"Proj"},
        {"a$_$f_x$y$b", imports, L"Proj"},
        {"a$_$r_z$y$b", imports, L"Other"},
        {"a$_$r_$b", "", L""}, // middle part exactly "_$r_": no annotation is searched
        {"a$z$b", imports, L"Other"},
        {"a$b$c$d", "import b.c /Dotted/x\n", L"Dotted"},
        {"a$x$b", "annotation _$IMPORTS path=s:/Wrong/w fullPrefix=s:x path=s:/Right/r\n", L"Right"},
        {"a$x$b", "annotation _$IMPORTS fullPrefix=s:x\nannotation _$IMPORTS path=s:/Next/n\n", L"Next"},
        {"a$x$b", "import x Proj/rules\n", L""},
        {"a$x$b", "import x /Proj\n", L""},
        {"a$x$b", "import x \"\"\n", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefixOf(c.name, c.fileLines), c.prefix) << c.name << " / " << c.fileLines;
}

// The addresses are compared, not the texts: a second call must return the stored object, and
// names without a prefix must share one static empty object.
TEST(ImportPrefix, IsCachedAndSharesTheEmptyPrefix) {
    auto lbc = fileCalling("a$x$b", "import x /Proj/r\n");
    const std::int32_t index = lbc->methodsByKey.at(L"a$x$b()V");
    auto first = lbc->getImportPrefix(index);
    EXPECT_EQ(lbc->getImportPrefix(index).get(), first.get());

    auto plain = fileCalling("plain", "");
    auto empty = plain->getImportPrefix(plain->methodsByKey.at(L"plain()V"));
    EXPECT_EQ(empty.get(), LBC::emptyPrefix().get());
    EXPECT_TRUE(empty->empty());
}

TEST(ImportPrefix, AMissingImportPathThrowsAndIsTriedAgain) {
    auto lbc = fileCalling("a$x$b", "import y /Proj/r\n");
    const std::int32_t index = lbc->methodsByKey.at(L"a$x$b()V");
    // The second round shows that a failed lookup is not remembered as an empty prefix; it throws
    // again with the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            lbc->getImportPrefix(index);
            FAIL() << "no exception";
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "SPU: internal error - import path not found!");
        }
    }
}

TEST(ImportPrefix, IndicesThatNameNoRuleCallHaveNoPrefix) {
    auto lbc = fileCalling("a$x$b", "import x /Proj/r\n");
    std::int32_t builtin = 0;
    // Walks the entries to the first builtin call and skips the null ones. The assertion stops the
    // loop at the end of the list if there is none.
    while (entryAt(*lbc, builtin) == nullptr || entryAt(*lbc, builtin)->kind != LBC::CPEntry::BUILTIN_CALL)
        ASSERT_LT(++builtin, static_cast<std::int32_t>(lbc->entries.size()));
    const auto last = static_cast<std::int32_t>(lbc->entries.size());
    // Negative indices, indices at and beyond the end, and entries that are no rule call all give
    // the shared empty prefix without an exception, so callers need no range check of their own.
    for (std::int32_t index : {-1, -70000, 0, 1, builtin, last, last + 1, 1 << 30})
        EXPECT_EQ(lbc->getImportPrefix(index).get(), LBC::emptyPrefix().get()) << index;
}

TEST(ImportPrefix, ConcurrentCallersGetOneObject) {
    auto lbc = fileCalling("a$x$b", "import x /Proj/r\n");
    const std::int32_t index = lbc->methodsByKey.at(L"a$x$b()V");
    const std::wstring* seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes only its own element of seen, and the elements are read after all joins,
    // so the test itself needs no lock.
    for (auto& s : seen)
        threads.emplace_back([&] { s = lbc->getImportPrefix(index).get(); });
    for (auto& t : threads)
        t.join();
    // Equal addresses mean that every caller received the one cached object, even if several
    // threads started the lookup at the same time.
    for (const auto* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*seen[0], L"Proj");
}
