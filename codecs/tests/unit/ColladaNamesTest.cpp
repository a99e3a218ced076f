/*
 * Checks how names and ids are made unique by comparing answers with fixed expectations or with a
 * reference implementation. COLLADA namespaces are checked against tables of expected names, and
 * default namespaces against a DefaultNamePreparator that is fed the same names. The id list runs
 * in step with the IDList of the writer library. Uniqueness depends on the names already given, so
 * both sides need the same names in the same order.
 */
#include "collada/encoder/ColladaIdList.h"
#include "collada/encoder/ColladaNamePreparator.h"

#include <COLLADABUIDList.h>
#include <COLLADABUUtils.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each case: names given one after another to one COLLADA namespace, and the names answered.
TEST(ColladaNames, CollidingNamesAreNumberedWithoutDelimiter) {
    struct Case {
        std::vector<std::wstring> given;
        std::vector<std::wstring> expected;
    };
    // Trailing digits are cut before numbering, so Wall12 is answered as Wall and the following
    // Wall as Wall1. A name made of digits alone keeps them, so the second 12 becomes 121.
    const std::vector<Case> cases = {
        {{L"Wall", L"Wall", L"Wall"}, {L"Wall", L"Wall1", L"Wall2"}},
        {{L"Wall12", L"Wall"}, {L"Wall", L"Wall1"}},
        {{L"12", L"12"}, {L"12", L"121"}},
        {{L""}, {L"unnamed"}},
        {{L"   "}, {L"___"}},
        {{L"Dach-Ziegel"}, {L"Dach_Ziegel"}},
        {{L"\u00dc"}, {L"_"}},
        // A candidate already taken is passed over; the base's counter moves past it.
        {{L"1", L"11", L"1"}, {L"1", L"11", L"12"}},
    };
    for (const Case& c : cases) {
        // A new preparator and namespace for each case keep the names of one case from causing
        // collisions in the next.
        ColladaNamePreparator names;
        const auto ns = std::make_shared<ColladaNamePreparator::NamespaceInfo>();
        std::vector<std::wstring> answered;
        for (const std::wstring& name : c.given)
            answered.push_back(names.legalizedAndUniquified(name, moxx::NamePreparator::ENTITY_MESH, ns));
        EXPECT_EQ(answered, c.expected) << c.given.size();
    }
}

TEST(ColladaNames, ADefaultNamespaceKeepsTheDefaultSchemeAndTheCurrentDelimiter) {
    ColladaNamePreparator names;
    names.setDelimiter(L"-");
    moxx::DefaultNamePreparator reference(L"-", L"_");
    const auto ns = names.newNamespace();
    const auto referenceNs = reference.newNamespace();
    // The second round is the one that meets a taken name and so brings the delimiter into play.
    for (int i = 0; i < 2; ++i) {
        const std::wstring ours = names.legalizedAndUniquified(L"Wall 7", moxx::NamePreparator::ENTITY_MESH, ns);
        EXPECT_EQ(ours, reference.legalizedAndUniquified(L"Wall 7", moxx::NamePreparator::ENTITY_MESH, referenceNs));
    }
    EXPECT_EQ(ns->getInfo(), 0);
    // Clearing a COLLADA namespace forgets its names.
    const auto collada = std::make_shared<ColladaNamePreparator::NamespaceInfo>();
    EXPECT_EQ(names.legalizedAndUniquified(L"Wall", moxx::NamePreparator::ENTITY_MESH, collada), L"Wall");
    collada->clear();
    EXPECT_EQ(names.legalizedAndUniquified(L"Wall", moxx::NamePreparator::ENTITY_MESH, collada), L"Wall");
}

// The node and id list answers what the writer library's IDList answers, name for name.
TEST(ColladaNames, TheIdListNumbersAsTheLibrarysList) {
    // The order matters: a_1 and a_3 arrive as given names between the repeats of a, so they can
    // clash with numbers the list would hand out itself.
    const std::vector<std::string> names = {"a", "a", "a_1", "a", "a_3", "a", "a", "1x", "1x", "a b", "a_b", "", ""};
    COLLADABU::IDList library(COLLADABU::Utils::checkNCName);
    collada::ColladaIdList ours;
    for (const std::string& name : names)
        EXPECT_EQ(ours.addId(name), library.addId(name)) << name;
    // ASSERT stops at the first difference, as later answers build on the earlier ones.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ours.addId("wall"), library.addId("wall"));
}

} // namespace
