/*
 * Gives the encoder tests their surroundings without real output. Options::make builds the option
 * map for an encoder, TestContext sizes the per-shape lists of a generate context, and
 * RecordingCallbacks turns what the encoder reports into text lines that a test compares in order.
 * A test can also make one chosen call fail, to see how the encoder reacts. The encoders get plain
 * pointers to these objects, so the test has to keep them alive while the encoder works.
 */
#pragma once

// Callbacks that record every call, a generate context over a number of initial shapes, and
// option maps for the core encoders.

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/GenerateContext.h"
#include "moxx/MOXUtils.h"

#include <cstddef>
#include <string>
#include <vector>

namespace enctest {

// Plain callbacks (no output blocks): each call is recorded as one line; the call numbered
// failAt (0-based) returns failStatus instead of 0.
class RecordingCallbacks : public mox::Callbacks {
public:
    std::vector<std::wstring> calls;
    // The largest size_t matches no call index, so by default no call fails. Setting failAt alone
    // changes nothing: failStatus must be set too, as it starts as STATUS_OK.
    std::size_t failAt = static_cast<std::size_t>(-1);
    mox::Status failStatus = mox::STATUS_OK;

    mox::Status generateError(std::size_t i, mox::Status status, const wchar_t* message) override {
        return record(L"generateError " + n(i) + L" " + n(status) + L" " + message);
    }
    mox::Status assetError(std::size_t i, mox::LumoErrorLevel level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override {
        return record(L"assetError " + n(i) + L" " + n(level) + L" " + key + L" [" + uri + L"] " + message);
    }
    mox::Status lumoError(std::size_t i, std::int32_t shape, mox::LumoErrorLevel level, std::int32_t method,
                          std::int32_t pc, const wchar_t* message) override {
        return record(L"lumoError " + n(i) + L" " + n(shape) + L" " + n(level) + L" " + n(method) + L" " + n(pc) +
                      L" " + message);
    }
    mox::Status lumoPrint(std::size_t i, std::int32_t shape, const wchar_t* text) override {
        return record(L"lumoPrint " + n(i) + L" " + n(shape) + L" " + text);
    }
    mox::Status lumoReportBool(std::size_t i, std::int32_t shape, const wchar_t* key, bool value) override {
        return record(L"reportBool " + n(i) + L" " + n(shape) + L" " + key + L"=" + (value ? L"true" : L"false"));
    }
    mox::Status lumoReportFloat(std::size_t i, std::int32_t shape, const wchar_t* key, double value) override {
        return record(L"reportFloat " + n(i) + L" " + n(shape) + L" " + key + L"=" + d(value));
    }
    mox::Status lumoReportString(std::size_t i, std::int32_t shape, const wchar_t* key, const wchar_t* value) override {
        return record(L"reportString " + n(i) + L" " + n(shape) + L" " + key + L"=" + value);
    }
    mox::Status evalBool(std::size_t i, std::int32_t shape, const wchar_t* key, bool value) override {
        return record(L"evalBool " + n(i) + L" " + n(shape) + L" " + key + L"=" + (value ? L"true" : L"false"));
    }
    mox::Status evalFloat(std::size_t i, std::int32_t shape, const wchar_t* key, double value) override {
        return record(L"evalFloat " + n(i) + L" " + n(shape) + L" " + key + L"=" + d(value));
    }
    mox::Status evalString(std::size_t i, std::int32_t shape, const wchar_t* key, const wchar_t* value) override {
        return record(L"evalString " + n(i) + L" " + n(shape) + L" " + key + L"=" + value);
    }
    // columns is recorded just as it arrives; the attribute encoder passes the row count there, so
    // six values in two rows end in 6/2.
    mox::Status evalBoolArray(std::size_t i, std::int32_t shape, const wchar_t* key, const bool* values,
                              std::size_t count, std::size_t columns) override {
        std::wstring list;
        for (std::size_t e = 0; e < count; ++e)
            list += values[e] ? L"1" : L"0";
        return record(L"evalBoolArray " + n(i) + L" " + n(shape) + L" " + key + L"=" + list + L" " + n(count) + L"/" +
                      n(columns));
    }
    mox::Status evalFloatArray(std::size_t i, std::int32_t shape, const wchar_t* key, const double* values,
                               std::size_t count, std::size_t columns) override {
        std::wstring list;
        for (std::size_t e = 0; e < count; ++e)
            list += (e ? L"," : L"") + d(values[e]);
        return record(L"evalFloatArray " + n(i) + L" " + n(shape) + L" " + key + L"=" + list + L" " + n(count) + L"/" +
                      n(columns));
    }
    mox::Status evalStringArray(std::size_t i, std::int32_t shape, const wchar_t* key, const wchar_t* const* values,
                                std::size_t count, std::size_t columns) override {
        std::wstring list;
        // The values are wrapped in std::wstring because two plain wide pointers cannot be added.
        for (std::size_t e = 0; e < count; ++e)
            list += (e ? L"," : L"") + std::wstring(values[e]);
        return record(L"evalStringArray " + n(i) + L" " + n(shape) + L" " + key + L"=" + list + L" " + n(count) + L"/" +
                      n(columns));
    }

private:
    // One cast to long long lets enums, sizes and signed ids share a single std::to_wstring
    // overload.
    template <typename T> static std::wstring n(T value) { return std::to_wstring(static_cast<long long>(value)); }
    static std::wstring d(double value) {
        // std::to_wstring writes six decimals: 1.500000 becomes 1.5, while 10.000000 loses its
        // zeros and then the bare point. That point stops the erasing, so the zero of the 10 is
        // kept. Values that differ only beyond the sixth decimal can look the same.
        std::wstring text = std::to_wstring(value);
        text.erase(text.find_last_not_of(L'0') + 1);
        if (!text.empty() && text.back() == L'.')
            text.pop_back();
        return text;
    }
    mox::Status record(const std::wstring& call) {
        // Taken before the push, so the first call has index 0. The failing call is recorded as
        // well: with failAt 1, calls holds two lines after the failure.
        const std::size_t index = calls.size();
        calls.push_back(call);
        return index == failAt ? failStatus : mox::STATUS_OK;
    }
};

// A generate context of count initial shapes (all null) and the given callbacks.
class TestContext : public moxx::GenerateContext {
public:
    explicit TestContext(std::size_t count, mox::Callbacks* cb = nullptr) {
        // The shapes are null, so tests that need real ones hand them to the encoder through a
        // ShapeSource.
        initialShapes.resize(count, nullptr);
        occlusionHandles.resize(count, 0);
        occlusionSets.resize(count);
        callbacks = cb;
    }
};

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;

// An option map: errorHandling (omitted when negative and not a text), name (omitted when null),
// shapeId (omitted when negative).
struct Options {
    // Tests set these with designated initialisers, which must follow the declaration order, so
    // reordering the fields can break them.
    int errorHandling = 2;
    const wchar_t* name = L"LumoPrint.txt";
    int shapeId = -1;
    const wchar_t* errorHandlingText = nullptr;

    MapPtr make() const {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
        // A text wins over the number and is stored as a string under the same key. Only NONE
        // leaves the key out; -1 is written as an int like other values.
        if (errorHandlingText != nullptr)
            builder->setString(L"errorHandling", errorHandlingText);
        else if (errorHandling != NONE)
            builder->setInt(L"errorHandling", errorHandling);
        if (name != nullptr)
            builder->setString(L"name", name);
        // 0 is a valid id and is written; the default -1 leaves the key out.
        if (shapeId >= 0)
            builder->setInt(L"shapeId", shapeId);
        return MapPtr(builder->createAttributeMap());
    }

    // Far from the values under test, so that -1 can still be given as a real setting.
    static constexpr int NONE = -1000;
};

} // namespace enctest
