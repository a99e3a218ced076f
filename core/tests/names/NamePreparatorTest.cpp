/*
 * Checks how raw names become legal and then unique, using tables of input and expected output for
 * the default and the ASCII preparator. Legalizing changes file names only and needs no state,
 * while uniquifying depends on a namespace object that remembers the names handed out so far. The
 * order of calls within one namespace therefore decides which name gets which number. The last
 * test runs both steps together on names that try to leave a folder and lets the file system judge
 * the result.
 */
#include "moxx/NamePreparator.h"
#include "moxx/StatusException.h"
#include "testsupport/TempDir.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using moxx::NamePreparator;
using Entity = NamePreparator::Entity;

enum class Preparator { DEFAULT, ASCII };

// The ASCII kind comes back through a pointer to the base class, so one table can drive both kinds
// and the calls must dispatch virtually to show a difference.
std::unique_ptr<moxx::DefaultNamePreparator> make(Preparator kind) {
    if (kind == Preparator::ASCII)
        return std::make_unique<moxx::AsciiFileNamePreparator>();
    return std::make_unique<moxx::DefaultNamePreparator>();
}

struct LegalizeCase {
    Preparator preparator;
    Entity entity;
    std::wstring name;
    std::wstring expected;
};

TEST(NamePreparator, Legalize) {
    const Entity FILE = NamePreparator::ENTITY_FILE;
    // Each refused unit becomes one underscore, so the length stays the same, except that a device
    // name gets one appended: con becomes con_. A lone dot is both the first and the last unit and
    // still gives a single underscore. An empty name stays empty here.
    const LegalizeCase cases[] = {
        {Preparator::DEFAULT, FILE, L"a:b?c", L"a_b_c"},
        {Preparator::DEFAULT, FILE, L"a\tb", L"a_b"},
        {Preparator::DEFAULT, FILE, L"<>:\"/\\|?*#[]@!", L"______________"},
        {Preparator::DEFAULT, FILE, L".hidden", L"_hidden"},
        {Preparator::DEFAULT, FILE, L"name.", L"name_"},
        {Preparator::DEFAULT, FILE, L".", L"_"},
        {Preparator::DEFAULT, FILE, L"..", L"__"},
        {Preparator::DEFAULT, FILE, L" x ", L"_x_"},
        {Preparator::DEFAULT, FILE, L"..x", L"_.x"}, // one unit at each end only
        {Preparator::DEFAULT, FILE, L"", L""},
        {Preparator::DEFAULT, FILE, L"con", L"con_"},
        {Preparator::DEFAULT, FILE, L"lpt9", L"lpt9_"},
        {Preparator::DEFAULT, FILE, L"CON", L"CON"}, // device names compare exactly
        {Preparator::DEFAULT, FILE, L"con.txt", L"con.txt"},
        {Preparator::DEFAULT, FILE, L"com10", L"com10"},
        {Preparator::DEFAULT, FILE, L"aux", L"aux"},
        {Preparator::DEFAULT, FILE, L"caf\u00e9~\u007f", L"caf\u00e9~\u007f"},
        {Preparator::ASCII, FILE, L"caf\u00e9~\u007f", L"caf_~_"},
        {Preparator::ASCII, FILE, L"\U0001F600.png", L"_.png"},
        {Preparator::ASCII, FILE, L"a:b", L"a_b"},
        {Preparator::ASCII, FILE, L"nul", L"nul_"},
    };
    for (const LegalizeCase& c : cases)
        EXPECT_EQ(make(c.preparator)->legalized(c.name, c.entity), c.expected) << c.name;

    // Names of the other entities pass unchanged, even with a colon and a final dot, both of which
    // a file name would lose.
    for (Preparator p : {Preparator::DEFAULT, Preparator::ASCII})
        for (Entity e : {NamePreparator::ENTITY_MATERIAL, NamePreparator::ENTITY_MESH, NamePreparator::ENTITY_SHAPE,
                         NamePreparator::ENTITY_GROUP, NamePreparator::ENTITY_TEXTURE})
            EXPECT_EQ(make(p)->legalized(L"a:b \u00e9.", e), L"a:b \u00e9.");
}

struct UniquifyCase {
    Entity entity;
    std::vector<std::wstring> names;
    std::vector<std::wstring> expected;
};

TEST(NamePreparator, Uniquify) {
    const Entity MAT = NamePreparator::ENTITY_MATERIAL, FILE = NamePreparator::ENTITY_FILE;
    // The first use of a name keeps it; later ones try the next number until one is free. With a_1
    // recorded first, the second a finds a_1 taken and becomes a_2. For files the counter belongs
    // to the stem before the last dot, so t.png and t.jpg collide although their full names
    // differ. An empty name or stem is replaced by unnamed.
    const UniquifyCase cases[] = {
        {MAT, {L"a", L"a", L"a", L"a_1"}, {L"a", L"a_1", L"a_2", L"a_1_1"}},
        {MAT, {L"a_1", L"a", L"a"}, {L"a_1", L"a", L"a_2"}},
        {MAT, {L"", L""}, {L"unnamed", L"unnamed_1"}},
        {MAT, {L"A", L"a"}, {L"A", L"a"}},
        {MAT, {L"t.png", L"t.png"}, {L"t.png", L"t.png_1"}}, // only file names have stems
        {FILE, {L"t.png", L"t.jpg", L"t"}, {L"t.png", L"t_1.jpg", L"t_2"}},
        {FILE, {L"archive.tar.gz", L"archive.tar.zip"}, {L"archive.tar.gz", L"archive.tar_1.zip"}},
        {FILE, {L".hidden", L".other"}, {L"unnamed.hidden", L"unnamed_1.other"}},
        {FILE, {L"readme", L"readme"}, {L"readme", L"readme_1"}},
        // Generated names are recorded and get counters of their own.
        {FILE, {L"t.png", L"t.png", L"t_1.png"}, {L"t.png", L"t_1.png", L"t_1_1.png"}},
        // Counters past one digit; a taken number is skipped.
        {MAT,
         {L"w_10", L"w", L"w", L"w", L"w", L"w", L"w", L"w", L"w", L"w", L"w", L"w", L"w"},
         {L"w_10", L"w", L"w_1", L"w_2", L"w_3", L"w_4", L"w_5", L"w_6", L"w_7", L"w_8", L"w_9", L"w_11", L"w_12"}},
    };
    for (const UniquifyCase& c : cases) {
        // A fresh preparator and namespace for each row keep the numbers of one row out of the
        // next.
        moxx::DefaultNamePreparator preparator;
        const auto ns = preparator.newNamespace();
        std::vector<std::wstring> got;
        for (const auto& name : c.names)
            got.push_back(preparator.uniquified(name, c.entity, ns));
        EXPECT_EQ(got, c.expected) << c.names.front();
    }
}

TEST(NamePreparator, DelimitersNamespacesAndClear) {
    moxx::DefaultNamePreparator preparator;
    preparator.setDelimiter(L"-");
    auto ns = preparator.newNamespace();
    std::wstring name = L"a";
    // uniquify rewrites its argument in place, uniquified returns the result. Both record in the
    // namespace, so the next a gets number 1.
    preparator.uniquify(name, NamePreparator::ENTITY_MATERIAL, ns);
    EXPECT_EQ(preparator.uniquified(L"a", NamePreparator::ENTITY_MATERIAL, ns), L"a-1");
    EXPECT_EQ(preparator.uniquified(L"f.x", NamePreparator::ENTITY_FILE, ns), L"f.x");
    EXPECT_EQ(preparator.uniquified(L"f.x", NamePreparator::ENTITY_FILE, ns), L"f_1.x");

    preparator.setFilenameDelimiter(L":\x01-");
    // The delimiter is legalized too: the colon and the control character turn into underscores,
    // the hyphen stays. The stem f was used twice before, so its counter goes on with 2 despite
    // the new delimiter.
    EXPECT_EQ(preparator.uniquified(L"f.x", NamePreparator::ENTITY_FILE, ns), L"f__-2.x");

    // Clearing forgets the recorded names, so a is free again and needs no number.
    ns->clear();
    EXPECT_EQ(preparator.uniquified(L"a", NamePreparator::ENTITY_MATERIAL, ns), L"a");
    EXPECT_EQ(ns->getInfo(), 0);

    std::wstring kept = L"a";
    moxx::AsciiFileNamePreparator other;
    EXPECT_EQ(other.legalizedAndUniquified(L"a:b", NamePreparator::ENTITY_FILE, other.newNamespace()), L"a_b");
    try {
        preparator.uniquify(kept, NamePreparator::ENTITY_MATERIAL, nullptr);
        // Reached only when nothing was thrown; without it the checks in the handler would be
        // passed over and the test would succeed.
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_VALUE);
        EXPECT_NE(std::string(e.what()).find("Illegal namespace object."), std::string::npos);
    }
    // The name is passed by reference, so a refused call must leave it as it was.
    EXPECT_EQ(kept, L"a");
}

// A namespace of another class is refused like a missing one.
class ForeignNamespace : public NamePreparator::NamespaceInfo {
public:
    void clear() override {}
    std::int32_t getInfo() const override { return 1; }
};

TEST(NamePreparator, ForeignNamespaceIsRefused) {
    moxx::DefaultNamePreparator preparator;
    std::wstring name = L"x";
    // The pointer is not null here, so the refusal has to come from the class of the object.
    EXPECT_THROW(preparator.uniquify(name, NamePreparator::ENTITY_FILE, std::make_shared<ForeignNamespace>()),
                 moxx::StatusException);
    EXPECT_EQ(name, L"x");
}

TEST(NamePreparator, LegalizedFileNamesStayInsideTheirFolder) {
    testsupport::TempDir dir;
    const std::wstring hostile[] = {L"../escape.txt",
                                    L"..",
                                    L".",
                                    L"",
                                    L"/etc/passwd",
                                    L"a/../../b",
                                    L"..\\..\\win.txt",
                                    L"sub/dir/file",
                                    L"con",
                                    L"\x01\x1f.bin",
                                    L"caf\u00e9.png",
                                    L" .. ",
                                    L"x/"};
    for (Preparator p : {Preparator::DEFAULT, Preparator::ASCII}) {
        const auto preparator = make(p);
        // One namespace serves the whole round, as all its files share a folder and must differ.
        const auto ns = preparator->newNamespace();
        std::set<std::filesystem::path> created;
        for (const auto& name : hostile) {
            // For ../escape.txt the first dot and the slash are replaced, which gives
            // _._escape.txt, a single path component.
            const std::wstring legal = preparator->legalizedAndUniquified(name, NamePreparator::ENTITY_FILE, ns);
            const std::filesystem::path path = dir.path() / util::StringUtils::toOSNarrow(legal);
            {
                std::ofstream out(path);
                ASSERT_TRUE(out.good()) << legal;
            }
            // canonical resolves the path on disk and fails if nothing is there, so the file has
            // to be created first.
            const auto canonical = std::filesystem::canonical(path);
            EXPECT_EQ(canonical.parent_path(), std::filesystem::canonical(dir.path())) << legal;
            EXPECT_TRUE(std::filesystem::is_regular_file(canonical)) << legal;
            EXPECT_TRUE(created.insert(canonical).second) << "name handed out twice: " << canonical;
        }
        // Empties the folder, so that the second preparator creates its files anew instead of
        // reopening those of the first.
        for (const auto& path : created)
            std::filesystem::remove(path);
    }
}

} // namespace
