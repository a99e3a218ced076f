/*
 * Generates attribute members from tables of rows: each list macro takes the name of another macro
 * and applies it to its rows, and the MOX_DETAIL macros turn one row into one member. A row added
 * to a list therefore reaches each class that expands that list, as a declaration, a forwarding
 * body or a refusal. The key and type queries have a shape of their own and are written out beside
 * the typed getters. The member macros belong inside a class body and set no access level, so
 * their members take the one in force there. The helper they call may be private and declared
 * further down, as in-class bodies see the whole class.
 */
#pragma once

// The typed members of the attribute interfaces, listed once. A class that answers from its own
// tables declares them with MOX_ATTRIBUTABLE_GETTERS and MOX_ATTRIBUTABLE_SETTERS and defines them
// in its source file; a class that hands every read to another attribute set defines them with
// MOX_FORWARD_ATTRIBUTABLE_GETTERS over its member attributeSource(); a read-only class refuses
// every write with MOX_REFUSE_ATTRIBUTABLE_SETTERS over its [[noreturn]] member refuseWrite().
// The host-side forms (mox::AttributableSetter: pointer values, statuses) follow the same pattern.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// moxx::Attributable: X(result type, getter)
#define MOX_ATTRIBUTABLE_TYPED_GETTER_LIST(X)                                                                          \
    X(std::uint8_t, getBool)                                                                                           \
    X(std::int32_t, getInt)                                                                                            \
    X(double, getFloat)                                                                                                \
    X(const std::wstring&, getString)                                                                                  \
    X(const std::vector<std::uint8_t>&, getBoolArray)                                                                  \
    X(const std::vector<std::int32_t>&, getIntArray)                                                                   \
    X(const std::vector<double>&, getFloatArray)                                                                       \
    X(const std::vector<std::wstring>&, getStringArray)                                                                \
    X(void*, getBlindData)

// moxx::AttributableSetter: X(setter, value type)
#define MOX_ATTRIBUTABLE_SETTER_LIST(X)                                                                                \
    X(setBool, std::uint8_t)                                                                                           \
    X(setInt, std::int32_t)                                                                                            \
    X(setFloat, double)                                                                                                \
    X(setString, const std::wstring&)                                                                                  \
    X(setBoolArray, const std::vector<std::uint8_t>&)                                                                  \
    X(setIntArray, const std::vector<std::int32_t>&)                                                                   \
    X(setFloatArray, const std::vector<double>&)                                                                       \
    X(setStringArray, const std::vector<std::wstring>&)                                                                \
    X(setBlindData, void*)

// mox::AttributableSetter, the host's face: X(setter, value parameters, value arguments)
#define MOX_HOST_ATTRIBUTABLE_SETTER_LIST(X)                                                                           \
    X(setBool, (bool value), (value))                                                                                  \
    X(setInt, (std::int32_t value), (value))                                                                           \
    X(setFloat, (double value), (value))                                                                               \
    X(setString, (const wchar_t* value), (value))                                                                      \
    X(setBoolArray, (const bool* values, std::size_t count), (values, count))                                          \
    X(setIntArray, (const std::int32_t* values, std::size_t count), (values, count))                                   \
    X(setFloatArray, (const double* values, std::size_t count), (values, count))                                       \
    X(setStringArray, (const wchar_t* const* values, std::size_t count), (values, count))

// The row (double, getFloat) becomes "double getFloat(const std::wstring& key) const override;".
// The semicolon belongs to the macro because the lists put nothing between rows. With override, a
// row that no longer matches the interface fails to compile. A type containing a bare comma, such
// as a two-parameter template, would be split into two macro arguments and cannot stand in a row.
#define MOX_DETAIL_DECLARE_GETTER(type, getter) type getter(const std::wstring& key) const override;
// Here the name comes first and the type second, the reverse of the getter rows, so a macro
// written for one list does not fit the other. The type is pasted as it stands: setString takes
// its value by const reference, setInt by value.
#define MOX_DETAIL_DECLARE_SETTER(setter, type) void setter(const std::wstring& key, type value) override;
// Several rows return references, which are passed straight through. attributeSource() must
// therefore return a reference to an object that outlives the call; with a temporary, the result
// of getString would dangle. It must also be callable on a const object, as the getters are const.
#define MOX_DETAIL_FORWARD_GETTER(type, getter)                                                                        \
    type getter(const std::wstring& key) const override {                                                              \
        return attributeSource().getter(key);                                                                          \
    }
// The parameters stay unnamed because neither is used, and refuseWrite() learns nothing about the
// key or the value. The setter returns void, so the refusal can reach the caller only by
// refuseWrite() not returning; if it did return, the write would be dropped without a sign.
#define MOX_DETAIL_REFUSE_SETTER(setter, type)                                                                         \
    void setter(const std::wstring&, type) override {                                                                  \
        refuseWrite();                                                                                                 \
    }
// Strips the parentheses from a host row's column. They are there so that a list with commas
// passes through the macros as one argument: "MOX_DETAIL_UNPACK (values, count)" becomes "values,
// count". It is variadic because a column may hold one item or several.
#define MOX_DETAIL_UNPACK(...) __VA_ARGS__
// The row for setBoolArray becomes "mox::Status setBoolArray(const wchar_t* key, const bool*
// values, std::size_t count) override;". The key is common to all rows and is written here, so the
// rows list only what follows it.
#define MOX_DETAIL_DECLARE_HOST_SETTER(setter, parameters, arguments)                                                  \
    mox::Status setter(const wchar_t* key, MOX_DETAIL_UNPACK parameters) override;
// The third column is used only here and must repeat the parameter names of the second:
// setIntArray ends in "return hostSetterTarget().setIntArray(key, values, count);". Key, pointer
// and count go on unchecked, so null and zero are the target's to handle, and its status is
// returned as it is. The generated setters are not const, so hostSetterTarget() need not be const
// either.
#define MOX_DETAIL_FORWARD_HOST_SETTER(setter, parameters, arguments)                                                  \
    mox::Status setter(const wchar_t* key, MOX_DETAIL_UNPACK parameters) override {                                    \
        return hostSetterTarget().setter(key, MOX_DETAIL_UNPACK arguments);                                            \
    }

// Inside a class: declarations of every moxx::Attributable member.
#define MOX_ATTRIBUTABLE_GETTERS                                                                                       \
    const std::vector<std::wstring>& getKeys() const override;                                                         \
    bool hasKey(const std::wstring& key) const override;                                                               \
    std::uint8_t getType(const std::wstring& key) const override;                                                      \
    MOX_ATTRIBUTABLE_TYPED_GETTER_LIST(MOX_DETAIL_DECLARE_GETTER)

// Inside a class: declarations of every moxx::AttributableSetter member.
#define MOX_ATTRIBUTABLE_SETTERS MOX_ATTRIBUTABLE_SETTER_LIST(MOX_DETAIL_DECLARE_SETTER)

// Inside a class: every moxx::Attributable member, handed to attributeSource().
#define MOX_FORWARD_ATTRIBUTABLE_GETTERS                                                                               \
    const std::vector<std::wstring>& getKeys() const override {                                                        \
        return attributeSource().getKeys();                                                                            \
    }                                                                                                                  \
    bool hasKey(const std::wstring& key) const override {                                                              \
        return attributeSource().hasKey(key);                                                                          \
    }                                                                                                                  \
    std::uint8_t getType(const std::wstring& key) const override {                                                     \
        return attributeSource().getType(key);                                                                         \
    }                                                                                                                  \
    MOX_ATTRIBUTABLE_TYPED_GETTER_LIST(MOX_DETAIL_FORWARD_GETTER)

// Inside a class: every moxx::AttributableSetter member, refused through refuseWrite().
#define MOX_REFUSE_ATTRIBUTABLE_SETTERS MOX_ATTRIBUTABLE_SETTER_LIST(MOX_DETAIL_REFUSE_SETTER)

// Inside a class: declarations of the typed mox::AttributableSetter members.
#define MOX_HOST_ATTRIBUTABLE_SETTERS MOX_HOST_ATTRIBUTABLE_SETTER_LIST(MOX_DETAIL_DECLARE_HOST_SETTER)

// Inside a class: the typed mox::AttributableSetter members, handed to hostSetterTarget().
#define MOX_FORWARD_HOST_ATTRIBUTABLE_SETTERS MOX_HOST_ATTRIBUTABLE_SETTER_LIST(MOX_DETAIL_FORWARD_HOST_SETTER)
