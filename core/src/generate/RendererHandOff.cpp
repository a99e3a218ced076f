/*
 * Converts the leaves of a finished tree into meshes, materials and transforms for a render
 * request, on worker threads if the context offers an executor. The calling thread hands leaves to
 * a fixed pool of EncodeCmd objects, collects them as they come back and reuses them until no leaf
 * is left. Each command turns edges into cubes, points into spheres and sends faces split by
 * material and hole. Workers keep their materials and bounding boxes in caches of their own, and
 * the boxes are united once all commands are back.
 */
#include "generate/GenerateContextImpl.h"
#include "generate/HostRequests.h"
#include "generate/RenderMaterial.h"
#include "generate/ShapeTree.h"
#include "generate/ThreadedExecutor.h"
#include "moxx/LogFormatter.h"
#include "shape/Shape.h"
#include "util/common/StaticInitGuard.h"
#include "util/math/AABB.h"
#include "util/mesh/BasicCubeMesh.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CubeMesh.h"
#include "util/mesh/DecorationGeometry.h"
#include "util/mesh/Triangulator.h"
#include "vm/DerivationContext.h"

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

namespace {

// One worker's scratch state for one hand-off.
class EncodeThreadCache final : public util::ThreadedExecutor::ThreadCache {
public:
    // Filled without a lock, since each worker has its own cache; a material combination may
    // therefore be computed once per worker.
    RenderMaterialCache materialCache;
    util::Triangulator triangulator;
    // The union of the scope boxes of the leaves converted with this cache, still without the
    // renderer frame.
    util::AABB<float> totalBox;
    util::AABB<float> shapeBox;
    util::BasicCubeMesh cube;
};

const util::Mesh& staticCube() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    // Made on first use and never deleted, so references to it stay valid until the program ends.
    static const util::Mesh* const cube = new util::CubeMeshNoTex("Cube");
    return *cube;
}

util::Matrix<float> product(const util::Matrix<float>& a, const util::Matrix<float>& b) {
    util::Matrix<float> out;
    util::Matrix<float>::multiply(out, a, b);
    return out;
}

bool hasFaces(const util::Mesh& mesh) {
    return !mesh.faces.empty();
}

// Converts one leaf shape into host meshes.
class EncodeCmd final : public util::ThreadedExecutor::Command {
public:
    // Keeps only references, so the request and the frame must outlive the command.
    EncodeCmd(TreeRenderRequest& request, const util::Matrix<float>& frame) : request(request), frame(&frame) {}

    bool execute() override {
        auto& cache = *static_cast<EncodeThreadCache*>(threadCache);
        const Shape& s = *shape;
        // The scratch box still holds the previous leaf, so each leaf starts from a fresh one.
        cache.shapeBox = util::AABB<float>();
        s.getScopeBoundingBox(cache.shapeBox, cache.cube);
        // Done before the geometry test, so a leaf without geometry still widens the bounding box
        // of the model.
        cache.totalBox.add(cache.shapeBox);

        const CoreGeometryRef geometry = s.geometry;
        const CoreGeometry* g = geometry.get();
        if (g == nullptr)
            return true;
        const util::Matrix<float> pivot = s.getPivotMatrix();
        const util::Matrix<float> fit = g->getGeometryToScopeTrafo();
        // Faces go through m, the whole chain of frame, pivot, scope and fit. Decorations take
        // size and fit through l while their own transforms are computed, so p adds just the
        // frame, pivot and placement to them.
        const util::Matrix<float> p = product(product(*frame, pivot), s.getScopePlacement());
        const util::Matrix<float> m = product(product(*frame, s.getPivotScopeMatrix()), fit);
        const util::Matrix<float> l = product(s.getSizeMatrix(), fit);

        std::vector<util::Matrix<float>> transforms;
        for (const auto& meshPtr : g->meshes) {
            const util::Mesh& mesh = *meshPtr;
            // Edges win over points and points over faces: a mesh that has both edges and faces is
            // sent as edge cubes alone.
            if (!mesh.edges.empty()) {
                util::computeEdgeDecorationTransforms(mesh, l, request.edgeWidth, transforms);
                const util::Mesh& cube = staticCube();
                // The same cube and material serve every edge of the mesh, so the material is
                // looked up once, outside the loop.
                const util::Material material = render(cube, s.material, cache);
                for (const auto& t : transforms)
                    request.addMesh(cube, material, product(p, t).m, cache.triangulator);
            } else if (mesh.points.empty()) {
                sendFaces(mesh, s.material, m, cache);
            } else {
                util::computePointDecorationTransforms(mesh, l, request.pointSize, transforms);
                const util::Mesh& sphere = util::getSphereDecorationMesh();
                const util::Material material = render(sphere, s.material, cache);
                for (const auto& t : transforms)
                    request.addMesh(sphere, material, product(p, t).m, cache.triangulator);
            }
        }

        if (request.highlight != 0) {
            // Only geometry made of a single edge or point mesh is turned away here. With several
            // meshes, those without faces are left out of the list and the shape is still added.
            if (g->meshes.size() == 1 && !g->meshes[0]->edges.empty()) {
                moxx::LogWarning("%1% : edge geometries not supported yet!") % "EncodeCmd::execute";
            } else if (g->meshes.size() == 1 && !g->meshes[0]->points.empty()) {
                moxx::LogWarning("%1% : vertex geometries not supported yet!") % "EncodeCmd::execute";
            } else {
                std::vector<const util::Mesh*> withFaces;
                for (const auto& mesh : g->meshes)
                    if (hasFaces(*mesh))
                        withFaces.push_back(mesh.get());
                request.addShape(static_cast<std::uint32_t>(s.id), withFaces, m.m);
            }
        }
        return true;
    }

    const Shape* shape = nullptr;

private:
    util::Material render(const util::Mesh& mesh, const util::Material& shapeMaterial, EncodeThreadCache& cache) {
        return getRenderMaterial(mesh, shapeMaterial, cache.materialCache, request.highlight != 0);
    }

    // A face mesh as it is, or split by its face-range materials and then by its holes, so that
    // per-face materials and holes both reach the host.
    void sendFaces(const util::Mesh& mesh, const util::Material& shapeMaterial, const util::Matrix<float>& m,
                   EncodeThreadCache& cache) {
        if (!hasFaces(mesh))
            return;
        // The material split comes first and each part then goes through the hole test, so a mesh
        // with two materials and a hole in one of them is split twice.
        if (!mesh.faceRangeMaterials.empty()) {
            std::vector<std::unique_ptr<util::Mesh>> parts;
            mesh.splitByMaterial(parts);
            for (const auto& part : parts)
                sendWithoutMaterialTable(*part, shapeMaterial, m, cache);
            return;
        }
        sendWithoutMaterialTable(mesh, shapeMaterial, m, cache);
    }

    void sendWithoutMaterialTable(const util::Mesh& mesh, const util::Material& shapeMaterial,
                                  const util::Matrix<float>& m, EncodeThreadCache& cache) {
        if (!hasFaces(mesh))
            return;
        if (mesh.holes.empty()) {
            request.addMesh(mesh, render(mesh, shapeMaterial, cache), m.m, cache.triangulator);
            return;
        }
        std::vector<std::unique_ptr<util::Mesh>> parts;
        mesh.splitFacesWithHoles(parts);
        // The material is worked out for each part, because the textures that can be mapped are
        // judged on the mesh that is sent. The parts live only until this function returns.
        for (const auto& part : parts)
            request.addMesh(*part, render(*part, shapeMaterial, cache), m.m, cache.triangulator);
    }

    TreeRenderRequest& request;
    const util::Matrix<float>* frame;
};

} // namespace

util::Matrix<float> rendererFrame(const ShapeTree& tree, const double* rendererOrigin) {
    const DerivationContext& context = *tree.derivationContext;
    util::Matrix<float> frame;
    // A null renderer origin counts as (0, 0, 0).
    const double r[3] = {rendererOrigin != nullptr ? rendererOrigin[0] : 0.0,
                         rendererOrigin != nullptr ? rendererOrigin[1] : 0.0,
                         rendererOrigin != nullptr ? rendererOrigin[2] : 0.0};
    // The subtraction runs in double and only the difference is narrowed. Near 500000 neighbouring
    // floats lie 0.03125 apart, so narrowing the coordinates first would lose finer detail.
    frame.translate(static_cast<float>(context.initialShapeOrigin[0] - r[0]),
                    static_cast<float>(context.initialShapeOrigin[1] - r[1]),
                    static_cast<float>(context.initialShapeOrigin[2] - r[2]));
    frame *= context.initialShapeRotationMatrix;
    return frame;
}

void addShapeTreeToRenderer(const ShapeTree& tree, TreeRenderRequest& request) {
    std::vector<Shape*> leaves;
    CollectLeafShapesVisitor collect(&leaves);
    tree.visitLeaves(collect);
    if (leaves.empty())
        return;
    const util::Matrix<float> frame = rendererFrame(tree, request.rendererOrigin);

    // The request's executor; without one free for encoders, the leaves are converted on this thread.
    auto* context = dynamic_cast<GenerateContextImpl*>(request.generateContext);
    std::unique_ptr<util::ThreadedExecutor> inlineExecutor;
    util::ThreadedExecutor* executor = context != nullptr ? context->executorForEncoders() : nullptr;
    if (executor == nullptr) {
        inlineExecutor = std::make_unique<util::ThreadedExecutor>(0);
        executor = inlineExecutor.get();
    }
    if (!executor->isClear())
        moxx::LogError("ThreadExecutor was not in a clear state! Check for previous errors!");

    const std::size_t workers = executor->getWorkerCount();
    // Four workers get 81 commands, enough to keep them busy between two rounds of the calling
    // thread. Without workers there is one command, so leaves are converted one per round.
    const std::size_t commandCount = 20 * workers + 1;
    std::vector<std::unique_ptr<EncodeCmd>> commands;
    // Commands that are not out. The hand-off is complete only when this holds all commandCount of
    // them again, which the loop below relies on.
    std::deque<EncodeCmd*> idle;
    for (std::size_t i = 0; i < commandCount; ++i) {
        commands.push_back(std::make_unique<EncodeCmd>(request, frame));
        idle.push_back(commands.back().get());
    }
    std::vector<std::unique_ptr<EncodeThreadCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> cachePointers;
    // An executor without workers still runs commands on the calling thread, so at least one cache
    // is needed.
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        caches.push_back(std::make_unique<EncodeThreadCache>());
        cachePointers.push_back(caches.back().get());
    }

    // Every command comes back, failed or not, before a failure passes on; a failure met on the
    // calling thread waits for the commands still out as well.
    std::exception_ptr firstFailure;
    std::size_t next = 0;
    std::vector<util::ThreadedExecutor::Command*> batch;
    // Goes on while leaves are waiting or commands are out. Once the leaves are used up, the batch
    // stays empty and execute is called just to get the remaining commands back.
    while (next < leaves.size() || idle.size() < commandCount) {
        batch.clear();
        while (next < leaves.size() && !idle.empty() && firstFailure == nullptr) {
            EncodeCmd* command = idle.front();
            idle.pop_front();
            command->shape = leaves[next++];
            batch.push_back(command);
        }
        if (batch.empty() && idle.size() == commandCount)
            break; // a failure stopped the hand-out and nothing is out any more
        try {
            // Takes the new commands in batch and leaves finished ones there, which need not be
            // the ones just handed in.
            executor->execute(batch, cachePointers);
        } catch (...) {
            if (firstFailure == nullptr)
                firstFailure = std::current_exception();
            // An inline run that threw: its commands count as back.
            for (auto* command : batch) {
                auto* encode = static_cast<EncodeCmd*>(command);
                // A non-null shape marks a command as out. Clearing it on return keeps a command
                // from entering idle twice.
                if (encode->shape != nullptr) {
                    encode->shape = nullptr;
                    idle.push_back(encode);
                }
            }
            continue;
        }
        for (auto* command : batch) {
            auto* encode = static_cast<EncodeCmd*>(command);
            if (encode->failure != nullptr && firstFailure == nullptr)
                firstFailure = encode->failure;
            // Cleared before reuse, or the old failure would be read again after the next leaf.
            encode->failure = nullptr;
            encode->shape = nullptr;
            idle.push_back(encode);
        }
        // Skips the leaves not yet handed out; the loop then runs on only until every command is
        // back.
        if (firstFailure != nullptr)
            next = leaves.size();
    }
    // Thrown only now, when no worker can still touch the commands, caches or frame on this stack.
    // A failed hand-off sets no bounding box.
    if (firstFailure != nullptr)
        std::rethrow_exception(firstFailure);

    util::AABB<float> total;
    for (const auto& cache : caches) {
        const auto& box = cache->totalBox;
        // A cache that met no leaf has a box with min above max, which must not enter the union. A
        // flat box, with min equal to max on an axis, does count.
        if (box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z)
            total.add(box);
    }
    if (total.min.x <= total.max.x && total.min.y <= total.max.y && total.min.z <= total.max.z) {
        util::BasicCubeMesh cube;
        // The box is aligned to the axes before the frame is applied, so it is sent as a
        // transformed cube that keeps the rotation of the initial shape.
        cube.setBox(total.min, total.max - total.min);
        cube.transform(frame);
        request.setBoundingBox(cube);
    }
}
