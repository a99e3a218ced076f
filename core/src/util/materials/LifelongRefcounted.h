#pragma once

#include <boost/detail/atomic_count.hpp>
#include <boost/flyweight/tracking_tag.hpp>

#include <utility>

namespace util::detail {

// Reference counting for interned values where a few entries live as long as the process (the
// default material's value sets): handles on such an entry neither count nor release, so the
// entry's cache line is only ever read and stays shared between the cores. Every shape of every
// thread holds these entries; counting them made each copy of a material pull that line over.
// The key type answers isLifelong(); once an entry says so it must be held for good (see
// keepForever in Material.h), since handles made before still think they hold a reference.
template <typename Value, typename Key> class LifelongRefcountedValue {
public:
    explicit LifelongRefcountedValue(const Value& value) : x(value), ref(0), deleterRef(0) {}
    explicit LifelongRefcountedValue(Value&& value) : x(std::move(value)), ref(0), deleterRef(0) {}
    LifelongRefcountedValue(const LifelongRefcountedValue& other) : x(other.x), ref(0), deleterRef(0) {}
    LifelongRefcountedValue(LifelongRefcountedValue&& other) : x(std::move(other.x)), ref(0), deleterRef(0) {}
    LifelongRefcountedValue& operator=(const LifelongRefcountedValue& other) {
        x = other.x;
        return *this;
    }
    LifelongRefcountedValue& operator=(LifelongRefcountedValue&& other) {
        x = std::move(other.x);
        return *this;
    }

    operator const Value&() const { return x; }
    operator const Key&() const { return x; }

private:
    template <typename, typename> friend class LifelongRefcountedHandle;

    bool lifelong() const { return static_cast<const Key&>(x).isLifelong(); }
    long addRef() const { return ++ref; }
    bool release() const { return --ref == 0; }
    void addDeleter() const { ++deleterRef; }
    bool releaseDeleter() const { return --deleterRef == 0; }

    Value x;
    mutable boost::detail::atomic_count ref;
    // Guards the erasure against a thread that finds the entry while its last handle goes: the
    // entry is erased only when every thread that saw the count reach zero has checked.
    mutable long deleterRef;
};

template <typename Handle, typename TrackingHelper> class LifelongRefcountedHandle {
public:
    explicit LifelongRefcountedHandle(const Handle& handle) : h(handle) {
        const auto& entry = TrackingHelper::entry(*this);
        if (!entry.lifelong() && entry.addRef() == 1)
            entry.addDeleter();
    }
    LifelongRefcountedHandle(const LifelongRefcountedHandle& other) : h(other.h) {
        const auto& entry = TrackingHelper::entry(*this);
        if (!entry.lifelong())
            entry.addRef();
    }
    // A handle given the entry it holds already writes no count: materials are assigned their own
    // values over and over, and every count written pulls the entry's line from the other cores.
    LifelongRefcountedHandle& operator=(const LifelongRefcountedHandle& other) {
        if (&TrackingHelper::entry(*this) != &TrackingHelper::entry(other)) {
            LifelongRefcountedHandle copy(other);
            std::swap(h, copy.h);
        }
        return *this;
    }
    ~LifelongRefcountedHandle() {
        const auto& entry = TrackingHelper::entry(*this);
        if (!entry.lifelong() && entry.release())
            TrackingHelper::erase(*this, &checkErase);
    }

    operator const Handle&() const { return h; }

private:
    static bool checkErase(const LifelongRefcountedHandle& handle) {
        return TrackingHelper::entry(handle).releaseDeleter();
    }

    Handle h;
};

struct LifelongRefcounted : boost::flyweights::tracking_marker {
    struct entry_type {
        template <typename Value, typename Key> struct apply { using type = LifelongRefcountedValue<Value, Key>; };
    };
    struct handle_type {
        template <typename Handle, typename TrackingHelper> struct apply {
            using type = LifelongRefcountedHandle<Handle, TrackingHelper>;
        };
    };
};

} // namespace util::detail
