#include "util/mesh/UVIndexSets.h"

namespace util {

const UVIndexSets::IndexList UVIndexSets::EMPTY;

UVIndexSets::UVIndexSets(const UVIndexSets& other) : first_(other.first_) {
    if (other.upperInUse())
        upper_ = std::make_unique<Upper>(*other.upper_);
}

UVIndexSets& UVIndexSets::operator=(const UVIndexSets& other) {
    if (this == &other)
        return *this;
    first_ = other.first_;
    if (other.upperInUse())
        upperBlock() = *other.upper_;
    else
        upper_.reset();
    return *this;
}

std::size_t UVIndexSets::usedCount() const {
    if (upper_)
        for (std::size_t k = COUNT - 1; k > 0; --k)
            if (!(*upper_)[k - 1].empty())
                return k + 1;
    return first_.empty() ? 0 : 1;
}

bool UVIndexSets::upperInUse() const {
    if (!upper_)
        return false;
    for (const IndexList& list : *upper_)
        if (!list.empty())
            return true;
    return false;
}

bool UVIndexSets::operator==(const UVIndexSets& other) const {
    for (std::size_t k = 0; k < COUNT; ++k)
        if ((*this)[k] != other[k])
            return false;
    return true;
}

UVIndexSets::Upper& UVIndexSets::upperBlock() {
    if (!upper_)
        upper_ = std::make_unique<Upper>();
    return *upper_;
}

} // namespace util
