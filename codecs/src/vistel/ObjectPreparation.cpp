/*
 * Prepares the leaves of one object ahead of its turn and, where the object is self-contained and
 * has an offset, also fetches its finalized instances. The second stage uses a preparator of its
 * own with names left unchanged, and collects log messages in the result. The result is
 * type-erased, so callers must cast it back to PreparedObject.
 */
#include "vistel/ObjectPreparation.h"

#include "moxx/Material.h"
#include "moxx/NamePreparator.h"

#include <utility>

namespace vistel {

namespace {

// Keeps every name as it is: the turn gives them.
class OpenNames final : public moxx::NamePreparator {
public:
    NamespaceInfoPtr newNamespace() override { return std::make_shared<Space>(); }
    void legalize(std::wstring&, Entity) override {}
    void uniquify(std::wstring&, Entity, const NamespaceInfoPtr&) override {}

private:
    struct Space final : NamespaceInfo {
        void clear() override {}
        std::int32_t getInfo() const override { return 0; }
    };
};

} // namespace

ObjectPreparation::ObjectPreparation(std::shared_ptr<const moxx::EncodePreparator> preparator,
                                     moxx::EncodePreparator::PreparationFlags flags,
                                     std::vector<std::array<double, 3>> offsets)
    : preparator(std::move(preparator)), flags(std::move(flags)), offsets(std::move(offsets)) {}

ObjectPreparation::~ObjectPreparation() = default;

std::shared_ptr<void> ObjectPreparation::prepare(moxx::LeafIterator& leaves, std::size_t initialShapeIndex) const {
    auto made = std::make_shared<PreparedObject>();
    made->leaves = preparator->prepareLeaves(leaves);
    // Without an offset for this index, or with leaves that depend on more than themselves, only
    // the prepared leaves are handed back.
    if (initialShapeIndex >= offsets.size() || !moxx::EncodePreparator::isSelfContained(*made->leaves))
        return made;
    // Declared before the preparator that borrows it.
    OpenNames names;
    const moxx::NamePreparator::NamespaceInfoPtr space = names.newNamespace();
    const std::shared_ptr<moxx::EncodePreparator> own =
        moxx::EncodePreparator::create(true, names, space, space, nullptr);
    // Taken now because the leaves are released once they have been added.
    made->materialOrder = moxx::EncodePreparator::materialsInOrder(*made->leaves);
    moxx::LogCapture capture;
    try {
        made->added = own->addPrepared(nullptr, *made->leaves, nullptr, nullptr);
        made->leaves.reset();
        if (made->added) {
            moxx::EncodePreparator::PreparationFlags shifted = flags;
            const std::array<double, 3>& o = offsets[initialShapeIndex];
            // The offset is subtracted: an offset of (10, 0, 0) shifts the instances by -10 in x.
            shifted.offset(-o[0], -o[1], -o[2]);
            own->fetchFinalizedInstances(made->instances, shifted, nullptr);
        }
    } catch (...) {
        // Walked again at the turn, where the failure is met as it would have been.
        made->leaves.reset();
        made->instances.clear();
        return made;
    }
    // Set last, so a result whose fetch threw is never marked as fetched.
    made->fetched = true;
    made->messages = capture.take();
    return made;
}

} // namespace vistel
