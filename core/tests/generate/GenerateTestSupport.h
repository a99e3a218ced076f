/*
 * Builds the pieces that the generate tests share, either through the library's builders or as
 * small implementations of its public interfaces. The callbacks object keeps errors and progress
 * in full and merely counts the other calls, so a total of zero proves that a request stayed
 * silent. Maps and shapes come back in owning pointers, and a builder is destroyed as soon as its
 * product exists. The foreign shape and the occlusion set give fixed answers, for tests that need
 * an object made outside the library.
 */
#pragma once

// A started library with recording encoders, callbacks that record generate errors and
// progress, and initial shapes for the driver and context tests.

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/OcclusionSet.h"
#include "moxx/MOXUtils.h"
#include "testsupport/RecordingEncoder.h"
#include "testsupport/StartedLibrary.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace gentest {

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
using ShapePtr = moxx::MOXUtils::ObjectPtr<const mox::InitialShape>;

struct Library : testsupport::StartedLibrary {
    // The default is LOG_DEBUG because the cancellation test looks for a message logged at that
    // level.
    explicit Library(mox::LogLevel level = mox::LOG_DEBUG) : StartedLibrary({}, level) {}
};

// Records generate errors and progress; progress answers come from the script, then CONTINUE.
class DriverCallbacks : public mox::Callbacks {
public:
    struct GenerateError {
        std::size_t index;
        mox::Status status;
        std::wstring message;
    };
    std::vector<GenerateError> errors;
    std::vector<float> progressValues;
    // Used up from the front, one per report: with {CANCEL} the first report gets CANCEL and the
    // second CONTINUE.
    std::deque<Continuation> answers;
    std::size_t otherCalls = 0;

    mox::Status generateError(std::size_t i, mox::Status status, const wchar_t* message) override {
        // The text is copied into the entry, so the caller's buffer may go away after the call;
        // message must not be null.
        errors.push_back({i, status, message});
        return mox::STATUS_OK;
    }
    Continuation progress(float percent) override {
        progressValues.push_back(percent);
        if (answers.empty())
            return CONTINUE;
        const Continuation answer = answers.front();
        answers.pop_front();
        return answer;
    }
    mox::Status assetError(std::size_t, mox::LumoErrorLevel, const wchar_t*, const wchar_t*, const wchar_t*) override {
        return other();
    }
    mox::Status lumoError(std::size_t, std::int32_t, mox::LumoErrorLevel, std::int32_t, std::int32_t,
                          const wchar_t*) override {
        return other();
    }
    mox::Status lumoPrint(std::size_t, std::int32_t, const wchar_t*) override { return other(); }
    mox::Status lumoReportBool(std::size_t, std::int32_t, const wchar_t*, bool) override { return other(); }
    mox::Status lumoReportFloat(std::size_t, std::int32_t, const wchar_t*, double) override { return other(); }
    mox::Status lumoReportString(std::size_t, std::int32_t, const wchar_t*, const wchar_t*) override { return other(); }
    mox::Status evalBool(std::size_t, std::int32_t, const wchar_t*, bool) override { return other(); }
    mox::Status evalFloat(std::size_t, std::int32_t, const wchar_t*, double) override { return other(); }
    mox::Status evalString(std::size_t, std::int32_t, const wchar_t*, const wchar_t*) override { return other(); }
    mox::Status evalBoolArray(std::size_t, std::int32_t, const wchar_t*, const bool*, std::size_t,
                              std::size_t) override {
        return other();
    }
    mox::Status evalFloatArray(std::size_t, std::int32_t, const wchar_t*, const double*, std::size_t,
                               std::size_t) override {
        return other();
    }
    mox::Status evalStringArray(std::size_t, std::int32_t, const wchar_t*, const wchar_t* const*, std::size_t,
                                std::size_t) override {
        return other();
    }

    // Each call lands in just one of the three terms, so two errors, three progress reports and
    // one print give 6.
    std::size_t callCount() const { return errors.size() + progressValues.size() + otherCalls; }

private:
    // Shared by the callbacks whose arguments no test looks at; it answers OK so that the request
    // goes on.
    mox::Status other() {
        ++otherCalls;
        return mox::STATUS_OK;
    }
};

inline MapPtr emptyMap() {
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    MapPtr map(builder->createAttributeMap());
    builder->destroy();
    return map;
}

// A unit quad with the given start rule and attributes, which the caller keeps alive while the
// shape lives (by default one empty map that lives as long as the process).
inline ShapePtr makeShape(const wchar_t* startRule = L"Lot", const mox::AttributeMap* attributes = nullptr) {
    // Four corners as x, y, z triples in the plane y = 0: (0, 0, 0), (1, 0, 0), (1, 0, 1) and (0,
    // 0, 1).
    static const double coords[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    static const std::uint32_t indices[] = {0, 1, 2, 3};
    static const std::uint32_t counts[] = {4};
    // Built on the first call, even if that call brings its own attributes.
    static const MapPtr own = emptyMap();
    mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
    // The sizes count array elements: 12 doubles for 4 corners of 3 values, then 4 indices, then 1
    // face that uses all four.
    builder->setGeometry(coords, 12, indices, 4, counts, 1, nullptr, 0);
    builder->setAttributes(L"rules.lbc", startRule, 1, L"quad", attributes != nullptr ? attributes : own.get(),
                           nullptr);
    // The shape has to be taken from the builder before the builder is destroyed on the next line.
    ShapePtr shape(builder->createInitialShapeAndReset());
    builder->destroy();
    return shape;
}

// An initial shape object that the library did not make.
class ForeignShape final : public mox::InitialShape {
public:
    // Hands the buffer back untouched and sets neither the size nor the status.
    char* toXML(char* buffer, std::size_t*, mox::Status*) const override { return buffer; }
    const wchar_t* getRuleFile() const override { return L""; }
    const wchar_t* getStartRule() const override { return L""; }
    const wchar_t* getName() const override { return L""; }
    std::int32_t getRandomSeed() const override { return 0; }
    const mox::AttributeMap* getAttributeMap() const override { return nullptr; }
    const mox::ResolveMap* getResolveMap() const override { return nullptr; }
    const wchar_t* getCacheKey() const override { return L"foreign"; }
};

// A host's occlusion set stand-in; only its address is used by these tests.
class StubOcclusionSet final : public mox::OcclusionSet {
public:
    char* toXML(char* buffer, std::size_t*, mox::Status*) const override { return buffer; }
    // Accepts whatever handles it is given and does nothing with them.
    mox::Status dispose(const std::uint64_t*, std::size_t) override { return mox::STATUS_OK; }
};

} // namespace gentest
