// Every operation of both property implementations against a plain reference array, on random
// arguments: masks whose runs cross word boundaries, empty and all-zero masks, and sources that
// are the target itself with their range before, straddling and after the target position.
#include "util/math/Vector.h"
#include "util/poly2d/graph/EdgeGraph.h"
#include "util/poly2d/graph/InputSpaceVertices.h"
#include "util/poly2d/multipolygon/MultiPolygonVertexIdentifier.h"
#include "util/poly2d/property/PropertyDataBitVector.h"
#include "util/poly2d/property/PropertyDataVector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace util::poly2d;
using util::Vector2;
using util::Vector3;
using Index = PropertyData::Index;
using Word = PropertyData::Word;

// Values from a random number, and the default each owner passes.
template <typename T> struct Values;
template <> struct Values<Vector2<float>> {
    // When r is a multiple of 13 the second component is -0, which the bytewise comparison tells
    // apart from +0.
    static Vector2<float> make(std::uint32_t r) { return {float(r % 97), -float(r % 13)}; }
    static Vector2<float> fallback() { return {0.f, 0.f}; }
};
template <> struct Values<Vector3<float>> {
    static Vector3<float> make(std::uint32_t r) { return {float(r % 7), float(r % 11), float(r % 101)}; }
    static Vector3<float> fallback() { return {0.f, 0.f, 0.f}; }
};
template <> struct Values<Vector2<double>> {
    static Vector2<double> make(std::uint32_t r) { return {r * 0.5, -double(r % 1000)}; }
    static Vector2<double> fallback() { return {0.0, 0.0}; }
};
template <> struct Values<unsigned int> {
    static unsigned int make(std::uint32_t r) { return r; }
    static unsigned int fallback() { return ~0u; }
};
template <> struct Values<MultiPolygonVertexIdentifier> {
    static MultiPolygonVertexIdentifier make(std::uint32_t r) { return {r % 5, r % 3, r}; }
    static MultiPolygonVertexIdentifier fallback() { return {~0u, ~0u, ~0u}; }
};
template <> struct Values<InputSpaceVertices::InterpolatedVertexDesc> {
    static InputSpaceVertices::InterpolatedVertexDesc make(std::uint32_t r) { return {r, r / 2, r * 0.25}; }
    // The NaN here never equals itself under ==, which is why elements are compared by their
    // bytes.
    static InputSpaceVertices::InterpolatedVertexDesc fallback() {
        return {~0u, ~0u, std::numeric_limits<double>::quiet_NaN()};
    }
};
template <> struct Values<EdgeGraph::PointConnectivity> {
    static EdgeGraph::PointConnectivity make(std::uint32_t r) { return {r}; }
    static EdgeGraph::PointConnectivity fallback() { return {~0u}; }
};
template <> struct Values<EdgeGraph::HalfEdgeConnectivity> {
    static EdgeGraph::HalfEdgeConnectivity make(std::uint32_t r) { return {r * 0.125, r, r + 1, r + 2, r + 3}; }
    static EdgeGraph::HalfEdgeConnectivity fallback() {
        return {std::numeric_limits<double>::quiet_NaN(), ~0u, ~0u, ~0u, ~0u};
    }
};

// Uniform access to both implementations: V is the element as the reference array holds it.
template <typename T> struct VectorAccess {
    using Property = PropertyDataVector<T>;
    using V = T;
    static std::unique_ptr<Property> make() { return std::make_unique<Property>(Values<T>::fallback()); }
    static V get(const Property& p, Index i) { return p[i]; }
    static V value(std::uint32_t r) { return Values<T>::make(r); }
    static V fallback() { return Values<T>::fallback(); }
    // Bytes are compared so that a NaN matches an identical NaN and -0 differs from +0. This works
    // only for element types without padding, whose bytes would be indeterminate.
    static bool same(const V& a, const V& b) { return std::memcmp(&a, &b, sizeof(V)) == 0; }
};
// Single bits have no address, so elements are read with get and written with set, and compared as
// plain bool values.
struct BitAccess {
    using Property = PropertyDataBitVector;
    using V = bool;
    static std::unique_ptr<Property> make() { return std::make_unique<Property>(false); }
    static V get(const Property& p, Index i) { return p.get(i); }
    static V value(std::uint32_t r) { return (r & 1u) != 0; }
    static V fallback() { return false; }
    static bool same(bool a, bool b) { return a == b; }
};

// A mask of n bits made of runs of random lengths, so that runs start and end anywhere within and
// across words; sometimes all zero or all ones.
std::vector<Word> randomMask(std::mt19937& rng, Index n) {
    // At least one word more than n bits need, so there is always room for the set bits behind the
    // end. For n = 64 that is three words, for n = 0 two.
    std::vector<Word> words(n / 64 + 2, 0);
    // Kind 0 returns a mask that is zero throughout, kind 1 makes short runs of 1 to 3 bits, kind
    // 2 sets every bit, and the others make runs of 1 to 90 bits, long enough to cover a whole
    // word and part of its neighbours.
    const std::uint32_t kind = rng() % 8;
    if (kind == 0)
        return words;
    bool on = rng() % 2 == 0;
    for (Index i = 0; i < n;) {
        const Index run = 1 + rng() % (kind == 1 ? 3 : 90);
        for (Index k = i; k < std::min(n, i + run); ++k)
            if (on || kind == 2)
                words[k / 64] |= Word(1) << (k % 64);
        i += run;
        on = !on;
    }
    // Bits at n and above are never read: set them to catch a scan that does.
    for (Index k = n; k < words.size() * 64; ++k)
        words[k / 64] |= Word(1) << (k % 64);
    return words;
}

// Bit 70, for example, is bit 6 of word 1.
bool bit(const std::vector<Word>& mask, Index i) {
    return (mask[i / 64] >> (i % 64)) & 1u;
}

// Holds two properties and, for each, a plain array that must stay equal to it. Every step applies
// one random operation to a property and its meaning to the array, and run then compares both
// pairs. A single generator drives contents, operations and arguments, so a seed reproduces the
// whole sequence.
template <typename A> class Differential {
public:
    using Property = typename A::Property;
    using V = typename A::V;
    using Model = std::vector<V>;

    explicit Differential(std::uint32_t seed) : rng(seed) {
        for (int k = 0; k < 2; ++k) {
            props[k] = A::make();
            // Starting sizes from 0 to 149, so empty properties and sizes on either side of a word
            // boundary occur.
            const Index n = rng() % 150;
            for (Index i = 0; i < n; ++i) {
                const V v = A::value(rng());
                props[k]->pushBackDefault();
                models[k].push_back(A::fallback());
                setBoth(k, i, v);
            }
        }
    }

    void run(int steps) {
        for (int s = 0; s < steps; ++s) {
            // Operation numbers 1 to 41 match the case labels in step.
            const int op = 1 + static_cast<int>(rng() % 41);
            const int t = rng() % 2;
            const int src = rng() % 3 == 0 ? 1 - t : t; // the target itself two times in three
            step(op, t, src);
            // Both properties are checked although only one is the target. This catches writes to
            // the source, and since the source's array is not changed by a move, moving must leave
            // the source's size and values as they were.
            for (int k = 0; k < 2; ++k) {
                // Sizes must agree before the element loop, which takes its bound from the array
                // and indexes the property with it.
                ASSERT_EQ(props[k]->size(), models[k].size()) << "operation " << op << " step " << s;
                ASSERT_GE(props[k]->capacity(), props[k]->size());
                for (Index i = 0; i < models[k].size(); ++i)
                    ASSERT_TRUE(A::same(A::get(*props[k], i), models[k][i]))
                        << "operation " << op << " step " << s << " property " << k << " element " << i;
            }
            // Appending a property to itself can double it, so large ones are cut back to keep
            // steps cheap.
            if (models[t].size() > 400) {
                props[t]->resize(100);
                models[t].resize(100);
            }
        }
    }

private:
    // Writes through the interface only: copy a value in with a one-element source.
    void setBoth(int k, Index i, const V& v) {
        // The value is written directly only into this temporary; copyElement then carries it into
        // the property under test.
        auto one = A::make();
        one->pushBackDefault();
        writeOne(*one, v);
        props[k]->copyElement(*one, 0, i);
        models[k][i] = v;
    }
    static void writeOne(Property& p, const V& v) {
        // The choice is made at compile time, because the bit property takes its values through
        // set while the others assign through a reference.
        if constexpr (std::is_same_v<Property, PropertyDataBitVector>)
            p.set(0, v);
        else
            p[0] = v;
    }

    // A number below bound, or 0 when bound is 0. Callers that need an existing element must
    // therefore check for an empty array first.
    Index pick(Index bound) { return bound == 0 ? 0 : rng() % bound; }
    // first and n with first + n <= size.
    std::pair<Index, Index> range(Index size) {
        // first may equal size, which leaves only the empty range. With size 10 and first 7, n is
        // 0 to 3. One time in ten the range is made empty on purpose.
        const Index first = pick(size + 1);
        const Index n = rng() % 10 == 0 ? 0 : pick(size - first + 1);
        return {first, n};
    }

    // Applies operation op to property t with property s as source, which may be the same object.
    // The expected result is always computed from copies of the old contents, so aliasing cannot
    // affect the reference side.
    void step(int op, int t, int s) {
        Property& target = *props[t];
        Property& source = *props[s];
        Model& m = models[t];
        const Model snapshot = models[s]; // reads happen as if before any write
        const Index size = m.size();
        const Index sourceSize = snapshot.size();
        // This range and mask lie within the source and serve the append and insert cases; the
        // cases that overwrite in place draw their own.
        const auto [first, n] = range(sourceSize);
        const std::vector<Word> mask = randomMask(rng, n);
        const Word* words = mask.data();
        switch (op) {
        // Only capacity may change, so the array is left alone and the comparison in run confirms
        // that size and contents survived. The same holds for shrinkToFit.
        case 1: target.reserve(pick(300)); break;
        case 2: {
            const Index to = pick(220);
            target.resize(to);
            // Elements gained by growing must hold the default, even where the storage held other
            // values before an earlier shrink.
            m.resize(to, A::fallback());
            break;
        }
        case 3:
            target.pushBackDefault();
            m.push_back(A::fallback());
            break;
        case 4:
            // Clears only one time in four, so the arrays are not emptied too often for the other
            // operations to have data.
            if (rng() % 4 == 0) {
                target.clear();
                m.clear();
                EXPECT_EQ(target.size(), 0u);
            }
            break;
        case 5: target.shrinkToFit(); break;
        case 6: EXPECT_EQ(target.size(), size); break;
        case 7: EXPECT_GE(target.capacity(), size); break;
        case 8: EXPECT_EQ(target.elementType(), A::make()->elementType()); break;
        case 9:
        case 10: {
            std::unique_ptr<PropertyData> made = op == 9 ? target.createEmpty() : target.clone();
            auto& copy = dynamic_cast<Property&>(*made);
            ASSERT_EQ(copy.size(), op == 9 ? 0u : size);
            for (Index i = 0; i < copy.size(); ++i)
                EXPECT_TRUE(A::same(A::get(copy, i), m[i]));
            // Growing the new object shows that it carries the original's default value, which its
            // contents alone would not reveal.
            copy.resize(copy.size() + 3);
            EXPECT_TRUE(A::same(A::get(copy, copy.size() - 1), A::fallback())) << "default carried over";
            break;
        }
        case 11:
            if (size != 0) {
                const Index i = pick(size), j = pick(size);
                target.swapElements(i, j);
                // For bits the array is a std::vector<bool>, whose elements are proxies. Holding
                // the value as V takes a real copy; with auto, held would still refer to m[i] and
                // change with it.
                const V held = m[i];
                m[i] = m[j];
                m[j] = held;
            }
            break;
        case 12:
        case 13:
        case 14:
        case 15:
            if (size != 0 && sourceSize != 0) {
                // Operations 13 and 15 take no source argument and read from the target, so their
                // index is bounded by the target's size and not the source's.
                const bool within = op == 13 || op == 15;
                const Index from = pick(within ? size : sourceSize), to = pick(size);
                const V v = within ? m[from] : snapshot[from];
                if (op == 12)
                    target.copyElement(source, from, to);
                else if (op == 13)
                    target.copyElement(from, to);
                else if (op == 14)
                    target.moveElement(std::move(source), from, to);
                else
                    target.moveElement(from, to);
                m[to] = v;
            }
            break;
        case 16:
            if (size != 0) {
                const Index i = pick(size);
                target.erase(i);
                m.erase(m.begin() + i);
            }
            break;
        case 17:
            if (size != 0) {
                const Index i = pick(size);
                target.setDefault(i);
                m[i] = A::fallback();
            }
            break;
        case 18:
        case 19: {
            // Gives a <= b <= size, so empty ranges and ranges reaching the end both occur.
            const Index a = pick(size + 1), b = a + pick(size - a + 1);
            if (op == 18) {
                target.reverse(a, b);
                std::reverse(m.begin() + a, m.begin() + b);
            } else {
                const Index middle = a + pick(b - a + 1);
                // The element at middle moves to a, as with std::rotate. For 1 2 3 4 and middle at
                // index 1 the result is 2 3 4 1.
                target.rotate(a, b, middle);
                std::rotate(m.begin() + a, m.begin() + middle, m.begin() + b);
            }
            break;
        }
        case 20:
        case 22:
        case 32: {
            const bool within = op == 22;
            const Model& from = within ? m : snapshot;
            const auto [f, count] = range(from.size());
            const std::vector<Word> mk = randomMask(rng, count);
            // These operations overwrite existing elements and do not grow the target, so a longer
            // source range is skipped.
            if (count > size)
                break;
            // Within one array, half the targets start inside the source range, where a run can
            // overwrite a later run's source.
            const bool self = within || &source == &target;
            // With size 10, f = 2 and count = 5, the overlapping choice draws 2 to 6 and caps it
            // at 5, so that the written range still ends within the array. Otherwise any position
            // from 0 to size - count is possible.
            const Index to = self && rng() % 2 == 0 ? std::min(size - count, f + pick(count)) : pick(size - count + 1);
            const bool packed = rng() % 2 == 0;
            Index picked = 0;
            for (Index i = 0; i < count; ++i)
                picked += bit(mk, i);
            // from may refer to m itself, so the old values are copied before m is written.
            const Model before = from;
            if (op == 20)
                target.copySelected(source, f, mk.data(), count, to, packed);
            else if (op == 22)
                target.copySelected(f, mk.data(), count, to, packed);
            else
                target.moveSelected(std::move(source), f, mk.data(), count, to, packed);
            if (count != 0 && picked != 0) {
                // Packed output closes the gaps, unpacked output keeps each element's offset. A
                // mask of 1 0 1 writes to and to + 1 when packed, and to and to + 2 when not. With
                // every bit set the two are the same, and an empty selection writes nothing.
                Index k = 0;
                for (Index i = 0; i < count; ++i)
                    if (bit(mk, i))
                        m[(packed && picked != count) ? to + k++ : to + i] = before[f + i];
            }
            break;
        }
        case 21:
        case 23:
        case 33: {
            const bool within = op == 23;
            const Model& from = within ? m : snapshot;
            const Index a = pick(from.size() + 1), b = a + pick(from.size() - a + 1);
            // The target keeps its size here too, so a range longer than the target is skipped.
            if (b - a > size)
                break;
            const Index to = pick(size - (b - a) + 1);
            // Overlapping ranges must behave as if the source had been read completely first, like
            // memmove.
            const Model before = from;
            if (op == 21)
                target.copyRange(source, a, b, to);
            else if (op == 23)
                target.copyRange(a, b, to);
            else
                target.moveRange(std::move(source), a, b, to);
            for (Index k = 0; k < b - a; ++k)
                m[to + k] = before[a + k];
            break;
        }
        case 24:
        case 26: {
            const auto [f, count] = range(size);
            const std::vector<Word> mk = randomMask(rng, count);
            if (op == 24) {
                target.eraseSelected(f, mk.data(), count);
                Model kept;
                // Mask bits count from f, not from the start of the array: with f = 3, element 5
                // is decided by bit 2. Elements outside the range are kept in their order.
                for (Index i = 0; i < size; ++i)
                    if (i < f || i >= f + count || !bit(mk, i - f))
                        kept.push_back(m[i]);
                m = kept;
            } else {
                target.setDefaultSelected(f, mk.data(), count);
                for (Index i = 0; i < count; ++i)
                    if (bit(mk, i))
                        m[f + i] = A::fallback();
            }
            break;
        }
        case 25:
        case 27: {
            // The range may be empty, in which case neither erasing nor resetting may change
            // anything.
            const Index a = pick(size + 1), b = a + pick(size - a + 1);
            if (op == 25) {
                target.eraseRange(a, b);
                m.erase(m.begin() + a, m.begin() + b);
            } else {
                target.setDefaultRange(a, b);
                std::fill(m.begin() + a, m.begin() + b, A::fallback());
            }
            break;
        }
        case 28:
        case 29:
        case 30:
        case 31:
            if (sourceSize != 0) {
                const Index from = pick(sourceSize);
                // position may equal size, where inserting is the same as appending.
                const Index position = pick(size + 1);
                if (op == 28)
                    target.pushBackFrom(source, from);
                else if (op == 29)
                    target.insertFrom(source, from, position);
                else if (op == 30)
                    target.pushBackFrom(std::move(source), from);
                else
                    target.insertFrom(std::move(source), from, position);
                // When source and target are the same object, growing can replace the storage that
                // is being read, and inserting can shift the element. The expected value is the
                // one the source held before the call.
                if (op == 28 || op == 30)
                    m.push_back(snapshot[from]);
                else
                    m.insert(m.begin() + position, snapshot[from]);
            }
            break;
        case 34:
        case 38:
        case 36:
        case 40: {
            const bool insert = op == 36 || op == 40;
            const Index position = pick(size + 1);
            Model picked;
            // The number of set bits, not n, decides how far the target grows.
            for (Index i = 0; i < n; ++i)
                if (bit(mask, i))
                    picked.push_back(snapshot[first + i]);
            // The moving and copying forms are expected to give the same result, so all four calls
            // share one expectation.
            if (op == 34)
                target.appendSelected(std::move(source), first, words, n);
            else if (op == 38)
                target.appendSelected(source, first, words, n);
            else if (op == 36)
                target.insertSelected(std::move(source), first, words, n, position);
            else
                target.insertSelected(source, first, words, n, position);
            m.insert(insert ? m.begin() + position : m.end(), picked.begin(), picked.end());
            break;
        }
        case 35:
        case 39:
        case 37:
        case 41: {
            const bool insert = op == 37 || op == 41;
            const Index position = pick(size + 1);
            const Index a = first, b = first + n;
            if (op == 35)
                target.appendRange(std::move(source), a, b);
            else if (op == 39)
                target.appendRange(source, a, b);
            else if (op == 37)
                target.insertRange(std::move(source), a, b, position);
            else
                target.insertRange(source, a, b, position);
            // Inserting a range into itself uses the old contents even if position falls inside
            // the range: 1 2 3 inserted whole at position 1 gives 1 1 2 3 2 3.
            m.insert(insert ? m.begin() + position : m.end(), snapshot.begin() + a, snapshot.begin() + b);
            break;
        }
        default: break;
        }
    }

    std::mt19937 rng;
    std::unique_ptr<Property> props[2];
    Model models[2];
};

template <typename A> class PropertyDataDifferential : public ::testing::Test {};
using Accesses =
    ::testing::Types<VectorAccess<Vector2<float>>, VectorAccess<Vector3<float>>, VectorAccess<Vector2<double>>,
                     VectorAccess<unsigned int>, VectorAccess<MultiPolygonVertexIdentifier>,
                     VectorAccess<InputSpaceVertices::InterpolatedVertexDesc>,
                     VectorAccess<EdgeGraph::PointConnectivity>, VectorAccess<EdgeGraph::HalfEdgeConnectivity>,
                     BitAccess>;
TYPED_TEST_SUITE(PropertyDataDifferential, Accesses);

TYPED_TEST(PropertyDataDifferential, EveryOperationMatchesTheReferenceArray) {
    // Twelve seeds of 1500 steps make 18000 operations for each element type.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Differential<TypeParam> d(seed);
        d.run(1500);
        // A failed ASSERT leaves only run, so the test has to look for it here; otherwise later
        // seeds would go on after the first mismatch.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
