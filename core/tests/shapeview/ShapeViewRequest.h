/*
 * Sets up a generate context for one initial shape whose tree is copied together from a hand-made
 * fixture, so that iterators and encoders can run without executing rules. The constructor
 * installs a deriveTree callback; when the context asks for a tree, the callback builds it from
 * the fixture's root as it is then and applies the request's lists. Tests fill those lists after
 * construction and before the first derivation, as a tree already made does not pick up later
 * changes.
 */
#pragma once

#include "testsupport/HandMadeTree.h"

#include "generate/GenerateContextImpl.h"
#include "mox/AttributeMap.h"
#include "mox/InitialShape.h"
#include "moxx/MOXUtils.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
using InitialShapePtr = moxx::MOXUtils::ObjectPtr<const mox::InitialShape>;

// A unit square in the plane y = 0: 12 coordinates make 4 vertices, joined by 4 indices into one
// face.
inline InitialShapePtr quad() {
    static const double coords[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    static const std::uint32_t indices[] = {0, 1, 2, 3};
    static const std::uint32_t counts[] = {4};
    mox::AttributeMapBuilder* attributes = mox::AttributeMapBuilder::create();
    // Created on the first call only and kept until the program ends, so the pointer given to
    // setAttributes stays valid after the function returns.
    static const MapPtr none(attributes->createAttributeMap());
    attributes->destroy();
    mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
    builder->setGeometry(coords, 12, indices, 4, counts, 1, nullptr, 0);
    builder->setAttributes(L"missing.lbc", L"Lot", 1, L"quad", none.get(), nullptr);
    InitialShapePtr shape(builder->createInitialShapeAndReset());
    builder->destroy();
    return shape;
}

// A request of one initial shape whose tree is the fixture's (made afresh per derivation).
struct Request {
    explicit Request(testsupport::HandMadeTree& fixture, bool withChildren = true) {
        shapes.push_back(quad());
        // The null second entry is counted in the 2 passed below, which makes index 1 valid but
        // empty.
        const mox::InitialShape* list[] = {shapes[0].get(), nullptr};
        context = std::make_unique<GenerateContextImpl>(list, nullptr, 2, nullptr, nullptr,
                                                        std::vector<std::vector<const mox::OcclusionSet*>>{});
        // The callback holds the fixture and this request by reference. The fixture must outlive
        // the request, and the request must not be moved once it is built.
        context->deriveTree = [&fixture, withChildren, this](GenerateContextImpl&,
                                                             std::size_t) -> std::unique_ptr<ShapeTree> {
            ++derivations;
            auto tree = std::make_unique<ShapeTree>(fixture.context, *fixture.context->rootShape);
            if (withChildren) {
                // Ids follow the order of the addShape calls: root 1, A 2, B 3, A1 4. Tests refer
                // to shapes by these numbers, so the order must not change.
                Shape* a = new Shape(*tree->root, true);
                tree->addShape(tree->root, a);
                Shape* b = new Shape(*tree->root, true);
                tree->addShape(tree->root, b);
                tree->addShape(a, new Shape(*a, true));
            }
            // The lists name shapes by id, so they are applied after the children have been added.
            for (const std::int32_t id : leafIds)
                tree->leaves.push_back(tree->getShape(id));
            for (auto& [id, text] : prints)
                tree->setPrint(id, text);
            // Float reports get the key f and string reports the key s, which the expected texts
            // of the tests contain.
            for (auto& [id, value] : floatReports)
                tree->setFloatReports(id, {{std::make_shared<const std::wstring>(L"f"), value}});
            for (auto& [id, value] : stringReports)
                tree->setStringReports(
                    id, {{std::make_shared<const std::wstring>(L"s"), std::make_shared<const std::wstring>(value)}});
            return tree;
        };
    }

    // Owns the initial shape whose raw pointer the context was given. Declared before context, so
    // it is destroyed after it.
    std::vector<InitialShapePtr> shapes;
    std::unique_ptr<GenerateContextImpl> context;
    std::vector<std::int32_t> leafIds;
    std::vector<std::pair<std::int32_t, std::wstring>> prints;
    std::vector<std::pair<std::int32_t, double>> floatReports;
    std::vector<std::pair<std::int32_t, std::wstring>> stringReports;
    // Counts the trees made, which lets tests show that one was reused or never requested.
    int derivations = 0;
};
