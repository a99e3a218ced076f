// The occlusion and context queries: the current shape against the shapes of its own model (the
// tree's intra occluder, second pass only) and of the models in the occlusion sets given for the
// initial shape (the inter occluders).
#include "vm/Processor.h"

#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Triangulator.h"
#include "vm/DerivationContext.h"

#include <algorithm>
#include <cfloat>
#include <limits>

namespace {

enum TargetSelector { TARGET_ALL = 0, TARGET_INTER = 1, TARGET_INTRA = 2 };
constexpr int AREA_LARGEST = 6;
constexpr double RANK_MARGIN = 0.001;

// The occluders one query asks.
struct OcclusionTargets {
    const IntraOccluder* intra = nullptr;
    std::vector<InterOccluder*> inter;

    bool any() const { return intra != nullptr || !inter.empty(); }
    template <typename Ask> bool anyAnswers(Ask&& ask) const {
        if (intra != nullptr && ask(*intra))
            return true;
        for (const InterOccluder* occluder : inter)
            if (ask(*occluder))
                return true;
        return false;
    }
    template <typename Visit> void forEach(Visit&& visit) const {
        if (intra != nullptr)
            visit(*intra);
        for (const InterOccluder* occluder : inter)
            visit(*occluder);
    }
};

// Asking about the own model marks the shape for the second pass, also while no intra occluder
// exists yet.
OcclusionTargets setupOcclusionQuery(Processor& processor, std::int32_t target) {
    OcclusionTargets targets;
    const DerivationContext& context = *processor.derivationContext;
    const bool intra = target == TARGET_ALL || target == TARGET_INTRA;
    const bool inter = target == TARGET_ALL || target == TARGET_INTER;
    if (intra && !context.settings->occlDisableIntra) {
        processor.hasIntraOcclusionQuery = true;
        targets.intra = context.intraOccluder.get();
    }
    if (inter && !context.settings->occlDisableInter)
        targets.inter = context.interOccluders;
    return targets;
}

// initial-shape rotation x pivot x scope: the unit cube onto the scope box in model coordinates.
util::Matrix<float> modelScopeMatrix(const DerivationContext& context, const Shape& shape) {
    util::Matrix<float> m;
    util::Matrix<float>::multiply(m, context.initialShapeRotationMatrix, shape.getPivotScopeMatrix());
    return m;
}

util::Matrix<float> modelGeometryMatrix(const DerivationContext& context, const Shape& shape) {
    util::Matrix<float> g;
    util::Matrix<float>::multiply(g, modelScopeMatrix(context, shape), shape.geometry->getGeometryToScopeTrafo());
    return g;
}

// Asks ask(query mesh, closed) with the query mesh of each mesh of the current shape in turn,
// until one answers true.
template <typename Ask> bool askPerMesh(Processor& processor, Ask&& ask) {
    const Shape& shape = *processor.shapeStack.back();
    const CoreGeometryRef geometry = shape.geometry; // held for the call
    const util::Matrix<float> g = modelGeometryMatrix(*processor.derivationContext, shape);
    util::Triangulator& triangulator = processor.scratch->getTriangulator();
    for (const auto& mesh : geometry->meshes) {
        // Triangulated where the face normals hold, then placed: the tessellator projects each
        // face along its stored normal, which the placement's rotation would no longer match.
        // Edge mode 2: the mesh's own edges become degenerate triangles.
        const std::unique_ptr<util::TriangleMesh> query = triangulator.createTriangleMesh(*mesh, mesh->vertices, 2);
        for (util::Vector3<float>& p : *query->vertices)
            p = g.transformPoint(p);
        if (ask(*query, mesh->isClosed()))
            return true;
    }
    return false;
}

const std::wstring& textOf(const vm::StringRef& label) {
    static const std::wstring EMPTY;
    return label ? *label : EMPTY;
}

// The asking model's part of every boolean query.
struct Query {
    const double* origin;
    double x; // "touchesMaxDist": tolerance and maximum distance
    std::uint64_t ownHandle;
};

// A boolean query: true when some occluder answers ask(occluder, query mesh, closed, query) for
// some mesh of the current shape; the intra occluder first, then the sets in order.
template <typename Ask> bool askOccluders(Processor& processor, std::int32_t target, Ask&& ask) {
    const OcclusionTargets targets = setupOcclusionQuery(processor, target);
    if (!targets.any())
        return false;
    const DerivationContext& c = *processor.derivationContext;
    const Query query{c.initialShapeOrigin, c.settings->touchesMaxDist, c.occlusionHandle};
    return askPerMesh(processor, [&](const util::TriangleMesh& q, bool closed) {
        return targets.anyAnswers([&](const Occluder& o) { return ask(o, q, closed, query); });
    });
}

} // namespace

bool Processor::inside() {
    return inside(TARGET_ALL, nullptr);
}

bool Processor::inside(std::int32_t target) {
    return inside(target, nullptr);
}

bool Processor::inside(std::int32_t target, const vm::StringRef& label) {
    return askOccluders(*this, target, [&](const Occluder& o, const util::TriangleMesh& q, bool, const Query& a) {
        return o.isInside(q, a.origin, a.x, a.ownHandle, textOf(label));
    });
}

bool Processor::overlaps() {
    return overlaps(TARGET_ALL, nullptr);
}

bool Processor::overlaps(std::int32_t target) {
    return overlaps(target, nullptr);
}

bool Processor::overlaps(std::int32_t target, const vm::StringRef& label) {
    return askOccluders(*this, target,
                        [&](const Occluder& o, const util::TriangleMesh& q, bool closed, const Query& a) {
                            return o.overlaps(q, closed, a.origin, a.x, a.ownHandle, textOf(label));
                        });
}

bool Processor::touches() {
    return touches(TARGET_ALL, nullptr);
}

bool Processor::touches(std::int32_t target) {
    return touches(target, nullptr);
}

// Overlapping counts as touching.
bool Processor::touches(std::int32_t target, const vm::StringRef& label) {
    return askOccluders(*this, target,
                        [&](const Occluder& o, const util::TriangleMesh& q, bool closed, const Query& a) {
                            return o.overlaps(q, closed, a.origin, a.x, a.ownHandle, textOf(label)) ||
                                   o.touches(q, a.origin, a.x, a.ownHandle, textOf(label));
                        });
}

double Processor::minimumDistance(std::int32_t target, const vm::StringRef& label) {
    const double infinity = std::numeric_limits<double>::infinity();
    if (textOf(label).empty()) {
        addWarning(L"Processor::minimumDistance(): Empty label encountered, returning infinity.");
        return infinity;
    }
    const OcclusionTargets targets = setupOcclusionQuery(*this, target);
    if (!targets.any())
        return infinity;
    const DerivationContext& c = *derivationContext;
    const util::Matrix<float> k = modelScopeMatrix(c, *shapeStack.back());
    double d = DBL_MAX;
    targets.forEach([&](const Occluder& o) {
        d = std::min(d, o.minimumDistance(k, c.initialShapeOrigin, c.occlusionHandle, *label));
    });
    if (d == DBL_MAX)
        return infinity;
    if (d < 0) {
        addError(L"Processor::minimumDistance(): Error in computation, returning infinity.");
        return infinity;
    }
    return d;
}

double Processor::contextCompare(std::int32_t target, const vm::StringRef& label, std::int32_t comparison) {
    if (textOf(label).empty()) {
        addWarning(L"Processor::contextCompare(): Empty label encountered, returning 0.");
        return 0.0;
    }
    const OcclusionTargets targets = setupOcclusionQuery(*this, target);
    if (!targets.any())
        return 0.0;
    const DerivationContext& c = *derivationContext;
    const Shape& shape = *shapeStack.back();
    std::vector<double> values;
    double e = 0.0;
    bool largerIsExtreme;
    if (comparison >= AREA_LARGEST) {
        largerIsExtreme = comparison == AREA_LARGEST;
        targets.forEach([&](const Occluder& o) { o.collectAreas(values, c.occlusionHandle, *label); });
        e = shape.getArea();
    } else {
        // Per comparison 0 to 5: the axis and whether the larger value is the extreme one.
        static const int AXES[6] = {2, 2, 0, 0, 1, 1};
        static const bool LARGER[6] = {false, true, true, false, true, false};
        const int index = std::clamp(comparison, 0, 5);
        const int axis = AXES[index];
        largerIsExtreme = LARGER[index];
        targets.forEach([&](const Occluder& o) {
            o.collectExtremes(values, axis, largerIsExtreme, c.initialShapeOrigin, c.occlusionHandle, *label);
        });
        const util::Matrix<float> g = modelGeometryMatrix(c, shape);
        util::AABB<float> box;
        for (const auto& mesh : shape.geometry->meshes)
            for (const util::Vector3<float>& v : mesh->vertices)
                box.add(g.transformPoint(v));
        e = static_cast<double>(largerIsExtreme ? box.max[axis] : box.min[axis]);
    }
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    if (largerIsExtreme)
        return static_cast<double>(values.end() - std::upper_bound(values.begin(), values.end(), e + RANK_MARGIN));
    return static_cast<double>(std::lower_bound(values.begin(), values.end(), e - RANK_MARGIN) - values.begin());
}

double Processor::contextCount(std::int32_t target, const vm::StringRef& label) {
    if (textOf(label).empty()) {
        addWarning(L"Processor::contextCount(): Empty label encountered, returning 0.");
        return 0.0;
    }
    const OcclusionTargets targets = setupOcclusionQuery(*this, target);
    if (!targets.any())
        return 0.0;
    const DerivationContext& c = *derivationContext;
    std::uint64_t count = 0;
    targets.forEach([&](const Occluder& o) { count += o.countShapes(c.occlusionHandle, *label); });
    return static_cast<double>(count);
}

void Processor::label(const vm::StringRef& label) {
    if (textOf(label).empty()) {
        addWarning(L"Processor::label(): Empty label encountered, nothing done.");
        return;
    }
    registerLabeledShape(*label);
}
