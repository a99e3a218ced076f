/*
 * Keeps planes in shared arrays that are filled before a list takes them and replaced rather than
 * edited, so copies of a list stay independent. A list has either a finished array with its count
 * or a source, and reading a pending list goes through that source. Moving a pending list wraps it
 * in another source, so a chain of moves builds up and is worked off from the innermost when the
 * outermost is read.
 */
#include "shape/TrimPlaneList.h"

#include "shape/TrimPlaneSource.h"
#include "util/mesh/TrimPlane.h"

#include <utility>

namespace {

std::shared_ptr<const TrimPlaneList::TrimPlanePtr[]> movedPlanes(const TrimPlaneList& planes,
                                                                 const util::Matrix<float>& t) {
    const auto moved = std::make_shared<TrimPlaneList::TrimPlanePtr[]>(planes.size());
    for (std::size_t i = 0; i < planes.size(); ++i)
        moved[i] = std::make_shared<const util::TrimPlane>(*planes[i], t);
    return moved;
}

// Planes of another list moved by one matrix, made when first read.
class MovedTrimPlanes final : public TrimPlaneList::Source {
public:
    MovedTrimPlanes(TrimPlaneList from, const util::Matrix<float>& t) : from(std::move(from)), t(t) {}

private:
    TrimPlaneList make() override {
        TrimPlaneList moved;
        // This read makes the planes of the list moved from, running any earlier moves first.
        if (!from.empty())
            moved = TrimPlaneList(movedPlanes(from, t), from.size());
        from.clear(); // lets go of the chain before this move
        return moved;
    }

    TrimPlaneList from;
    const util::Matrix<float> t;
};

} // namespace

const TrimPlaneList& TrimPlaneList::Source::planes() {
    // Concurrent readers wait here until the planes are made. If make throws, the flag stays unset
    // and the next reader tries again.
    std::call_once(once, [this] { made = make(); });
    return made;
}

TrimPlaneList::TrimPlaneList(std::shared_ptr<const TrimPlanePtr[]> planes, std::size_t count)
    : planes(count > 0 ? std::move(planes) : nullptr), count(count) {}

TrimPlaneList::TrimPlaneList(std::initializer_list<TrimPlanePtr> list) {
    if (list.size() == 0)
        return;
    const auto made = std::make_shared<TrimPlanePtr[]>(list.size());
    std::size_t i = 0;
    for (const TrimPlanePtr& plane : list)
        made[i++] = plane;
    planes = made;
    count = list.size();
}

TrimPlaneList::TrimPlaneList(std::shared_ptr<Source> source) : source(std::move(source)) {}

const TrimPlaneList& TrimPlaneList::madeBySource() const {
    return source->planes();
}

void TrimPlaneList::clear() {
    planes.reset();
    count = 0;
    source.reset();
}

void TrimPlaneList::push_back(TrimPlanePtr plane) {
    const TrimPlaneList& old = made();
    const std::size_t n = old.count;
    const auto grown = std::make_shared<TrimPlanePtr[]>(n + 1);
    for (std::size_t i = 0; i < n; ++i)
        grown[i] = old.planes[i];
    grown[n] = std::move(plane);
    planes = grown;
    count = n + 1;
    // Must come last: old may be the list owned by this source, which can die with it.
    source.reset();
}

TrimPlaneList TrimPlaneList::movedBy(const util::Matrix<float>& t) const {
    // The new source holds a copy of this list, so nothing is made yet.
    if (source)
        return TrimPlaneList(std::make_shared<MovedTrimPlanes>(*this, t));
    if (count == 0)
        return {};
    return TrimPlaneList(movedPlanes(*this, t), count);
}
