#pragma once

#include <boost/flyweight.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace resources {

// Process-wide pools of immutable wide strings: equal texts share one reference-counted value,
// handles compare and hash by identity. One mutex per pool guards lookup, insertion and the
// release of a value's last handle, so interning happens only after any parsing is done.
struct WideStringPoolTag {};
struct LocalPathPoolTag {};

template <typename Tag>
using InternedPool = boost::flyweight<std::wstring, boost::flyweights::tag<Tag>, boost::flyweights::hashed_factory<>,
                                      boost::flyweights::refcounted, boost::flyweights::simple_locking,
                                      boost::flyweights::static_holder>;

// URI texts and parts, resolve-map keys and URI strings.
using InternedString = InternedPool<WideStringPoolTag>;
// Local file-system paths of URIs.
using InternedPath = InternedPool<LocalPathPoolTag>;

// The empty text of a pool, kept for the life of the process. Fields start as copies of it: a
// copy only counts a reference, where interning takes the pool mutex.
template <typename Pool> const Pool& emptyInterned() {
    // Read on every URI construction: a function-local static costs one load once built.
    static const Pool* empty = new Pool();
    return *empty;
}

// Hash and equality over the text of interned strings, so that a table keyed by interned
// strings can be searched with plain text without interning it. Two interned strings are equal
// exactly when they are the same handle.
struct InternedTextHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>()(s); }
    std::size_t operator()(const InternedString& s) const { return (*this)(std::wstring_view(s.get())); }
};

struct InternedTextEqual {
    using is_transparent = void;
    bool operator()(const InternedString& a, const InternedString& b) const { return a == b; }
    bool operator()(const InternedString& a, std::wstring_view b) const { return a.get() == b; }
    bool operator()(std::wstring_view a, const InternedString& b) const { return a == b.get(); }
};

} // namespace resources
