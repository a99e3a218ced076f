/*
 * Finds the smallest storage for a tile minimum and writes it there. reduceType tests the
 * candidates of a type in a fixed order and returns a code with the chosen stored type;
 * dataTypeSize gives the bytes this takes, and putReduced writes them. The same code means
 * different types for different T, so it can be read only together with the band's data type: 2 is
 * int8 for int16 data but uint8 for float data.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace VaskNS {

// The order of the numbers matters: callers compare them with <= to pick out the 8-bit, 16-bit or
// integer types. Whatever is not listed counts as double.
template <class T> constexpr std::int32_t dataTypeOf() {
    if constexpr (std::is_same_v<T, std::int8_t>)
        return 0;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return 1;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return 2;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return 3;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return 4;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return 5;
    else if constexpr (std::is_same_v<T, float>)
        return 6;
    else
        return 7;
}

// The tile minimum in the narrowest type of its data type's list that holds it exactly: the
// code for bits 6-7 of the tile header and the stored data type.
struct Reduction {
    int code;
    std::int32_t storedType;
};

// Truncation toward zero when the value lies in the 32-bit range.
inline bool truncatesToInt32(double v, std::int32_t& out) {
    // The bounds are open because -2147483648.9 still truncates into range. The negated test also
    // turns away NaN, whose conversion would be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

template <class T> Reduction reduceType(T v) {
    constexpr std::int32_t dt = dataTypeOf<T>();
    if constexpr (dt <= 1) {
        return {0, dt};
    } else if constexpr (dt == 2) {
        // -5 becomes int8, 200 becomes uint8 and 300 stays int16.
        if (static_cast<std::int8_t>(v) == v)
            return {2, 0};
        if (v == (v & 0xFF))
            return {1, 1};
        return {0, 2};
    } else if constexpr (dt == 3) {
        return v == (v & 0xFF) ? Reduction{1, 1} : Reduction{0, 3};
    } else if constexpr (dt == 4) {
        // 200 becomes uint8, -5 int16, 40000 uint16 and 70000 stays int32. Values that suit both
        // 16-bit types, such as 300, take int16 because it is tested first.
        if (v == (v & 0xFF))
            return {3, 1};
        if (static_cast<std::int16_t>(v) == v)
            return {2, 2};
        if (static_cast<std::uint16_t>(v) == v)
            return {1, 3};
        return {0, 4};
    } else if constexpr (dt == 5) {
        if (v == (v & 0xFFu))
            return {2, 1};
        if (static_cast<std::uint16_t>(v) == v)
            return {1, 3};
        return {0, 5};
    } else if constexpr (dt == 6) {
        std::int32_t i = 0;
        if (!truncatesToInt32(v, i))
            return {0, 6};
        // The comparison with the original also rejects fractions: 2.5 truncates to 2 and stays
        // float, while 200 becomes uint8 and -7 int16.
        if (static_cast<double>(v) == static_cast<double>(i & 0xFF))
            return {2, 1};
        if (static_cast<double>(v) == static_cast<double>(static_cast<std::int16_t>(i)))
            return {1, 2};
        return {0, 6};
    } else {
        std::int32_t i = 0;
        // 100000 becomes int32, 0.5 becomes float, and 0.1 stays double because float cannot hold
        // it exactly. NaN equals nothing and stays double too.
        if (truncatesToInt32(v, i)) {
            if (static_cast<double>(static_cast<std::int16_t>(i)) == v)
                return {3, 2};
            if (static_cast<double>(i) == v)
                return {2, 4};
        }
        if (static_cast<double>(static_cast<float>(v)) == v)
            return {1, 6};
        return {0, 7};
    }
}

// The type indexes the table unchecked, so it must be 0 to 7.
inline int dataTypeSize(std::int32_t dataType) {
    static constexpr int SIZES[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return SIZES[dataType];
}

// Writes v converted to the stored type and advances the position.
template <class T> void putReduced(std::uint8_t*& at, T v, std::int32_t storedType) {
    // The casts lose nothing as long as storedType came from reduceType for the same v.
    auto put = [&at](auto x) {
        std::memcpy(at, &x, sizeof(x));
        at += sizeof(x);
    };
    switch (storedType) {
    case 0: put(static_cast<std::int8_t>(v)); break;
    case 1: put(static_cast<std::uint8_t>(v)); break;
    case 2: put(static_cast<std::int16_t>(v)); break;
    case 3: put(static_cast<std::uint16_t>(v)); break;
    case 4: put(static_cast<std::int32_t>(v)); break;
    case 5: put(static_cast<std::uint32_t>(v)); break;
    case 6: put(static_cast<float>(v)); break;
    default: put(static_cast<double>(v)); break;
    }
}

} // namespace VaskNS
