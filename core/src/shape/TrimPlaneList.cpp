#include "shape/TrimPlaneList.h"

#include <utility>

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

void TrimPlaneList::clear() {
    planes.reset();
    count = 0;
}

void TrimPlaneList::push_back(TrimPlanePtr plane) {
    const auto grown = std::make_shared<TrimPlanePtr[]>(count + 1);
    for (std::size_t i = 0; i < count; ++i)
        grown[i] = planes[i];
    grown[count] = std::move(plane);
    planes = grown;
    ++count;
}
