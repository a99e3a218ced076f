#pragma once

#include "util/mesh/SmallIndexList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace util {

// The texture-coordinate index lists of one polygon, one per texture set. Set 0 is held inline and
// sets 1.. in one block made by the first edit of any of them: most polygons use set 0 at most, and
// a polygon record stays small. Reads go through the const operator[] (a set without storage reads
// as an empty list and stays without), writes through edit(), so that no read allocates.
class UVIndexSets {
public:
    using IndexList = SmallIndexList;
    static constexpr std::size_t COUNT = 10;

    UVIndexSets() = default;
    // Copies the lists in use only; the block is made when one of sets 1.. is non-empty.
    UVIndexSets(const UVIndexSets& other);
    UVIndexSets(UVIndexSets&&) noexcept = default;
    UVIndexSets& operator=(const UVIndexSets& other);
    UVIndexSets& operator=(UVIndexSets&&) noexcept = default;
    ~UVIndexSets() = default;

    static constexpr std::size_t size() { return COUNT; }

    const IndexList& operator[](std::size_t k) const {
        if (k == 0)
            return first_;
        return upper_ ? (*upper_)[k - 1] : EMPTY;
    }
    // The list of set k for writing; makes the block for k > 0.
    IndexList& edit(std::size_t k) { return k == 0 ? first_ : upperBlock()[k - 1]; }

    // The entries of set k to change in place; makes no storage (empty for a set without).
    std::span<std::uint32_t> entries(std::size_t k) {
        if (k == 0)
            return first_;
        return upper_ ? std::span<std::uint32_t>((*upper_)[k - 1]) : std::span<std::uint32_t>();
    }
    // Empties set k; makes no storage.
    void clear(std::size_t k) {
        if (k < heldCount())
            edit(k).clear();
    }

    // Sets with storage: 1 without the block, COUNT with it. Edits of these allocate nothing.
    std::size_t heldCount() const { return upper_ ? COUNT : 1; }
    // Sets up to and including the last non-empty one.
    std::size_t usedCount() const;
    // True when one of sets 1.. is non-empty.
    bool upperInUse() const;
    // Sets in order whose lists are equal; sets without storage equal empty lists.
    bool operator==(const UVIndexSets& other) const;

    // The lists with storage, set 0 first: for loops that leave empty lists as they are.
    template <typename Sets, typename List> class HeldRange {
    public:
        class Iterator {
        public:
            Iterator(Sets* sets, std::size_t k) : sets_(sets), k_(k) {}
            List& operator*() const { return k_ == 0 ? sets_->first_ : (*sets_->upper_)[k_ - 1]; }
            Iterator& operator++() {
                ++k_;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return k_ != other.k_; }

        private:
            Sets* sets_;
            std::size_t k_;
        };
        explicit HeldRange(Sets* sets) : sets_(sets) {}
        Iterator begin() const { return {sets_, 0}; }
        Iterator end() const { return {sets_, sets_->heldCount()}; }

    private:
        Sets* sets_;
    };
    HeldRange<UVIndexSets, IndexList> held() { return HeldRange<UVIndexSets, IndexList>(this); }
    HeldRange<const UVIndexSets, const IndexList> held() const {
        return HeldRange<const UVIndexSets, const IndexList>(this);
    }

private:
    using Upper = std::array<IndexList, COUNT - 1>;
    Upper& upperBlock();

    static const IndexList EMPTY;
    IndexList first_;
    std::unique_ptr<Upper> upper_;
};

} // namespace util
