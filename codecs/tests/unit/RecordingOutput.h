/*
 * Stands in for a real output in encoder tests: it keeps the strings, a log of calls as text and
 * copies of the statistics, and writes nothing to disk. A test sets the failure fields before the
 * encoder runs and reads the recorded ones afterwards. The handle passed in is ignored, so all
 * opened files share one log and one position.
 */
#pragma once

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/MOXUtils.h"
#include "testsupport/AcceptingCallbacks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace codecstest {

// Output callbacks that record every call; writeString fails from the call numbered failWriteAt
// on (0-based), open answers openStatus, close answers closeStatus.
class RecordingOutput : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    // One entry for each writeString, empty for a failed one, so the size is also the number of
    // the next call.
    std::vector<std::wstring> strings;
    std::vector<std::wstring> calls;
    // The largest value stands for no failure, as the number of strings does not reach it.
    std::size_t failWriteAt = static_cast<std::size_t>(-1);
    mox::Status openStatus = mox::STATUS_OK;
    mox::Status closeStatus = mox::STATUS_OK;
    // Grows by bytes in write and by wide characters in writeString.
    std::uint64_t position = 0;
    std::size_t opens = 0;
    std::size_t closes = 0;

    bool supportsSeeking() const override { return true; }
    // Failed opens are logged and counted too; they return the handle 0 instead of 42.
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t* name, StringEncoding, OpenMode mode,
                       mox::Status* status) override {
        calls.push_back(L"open " + std::wstring(name) + L" " + std::to_wstring(mode));
        *status = openStatus;
        ++opens;
        return openStatus == mox::STATUS_OK ? 42 : 0;
    }
    // Moves the position but leaves no entry in calls.
    mox::Status write(std::uint64_t, const std::uint8_t*, std::size_t size) override {
        position += size;
        return mox::STATUS_OK;
    }
    mox::Status writeString(std::uint64_t, const wchar_t* text) override {
        // With failWriteAt at 1 the first call succeeds and all later ones fail. A failed call
        // changes neither the position nor the call log.
        if (strings.size() >= failWriteAt) {
            strings.emplace_back();
            return mox::STATUS_FILE_WRITE_FAILED;
        }
        strings.emplace_back(text);
        position += strings.back().size();
        calls.push_back(L"writeString");
        return mox::STATUS_OK;
    }
    // Only logged: the position stays, so a tell after a seek still gives the total written.
    mox::Status seek(std::uint64_t, std::int64_t offset, SeekOrigin origin) override {
        calls.push_back(L"seek " + std::to_wstring(offset) + L" " + std::to_wstring(origin));
        return mox::STATUS_OK;
    }
    std::uint64_t tell(std::uint64_t, mox::Status*) override {
        calls.push_back(L"tell");
        return position;
    }
    // Copies of the statistics maps handed to logStats.
    std::vector<moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>> statistics;
    mox::Status logStats(std::uint64_t, const std::size_t*, std::size_t, mox::ContentType,
                         const mox::AttributeMap* map) override {
        calls.push_back(L"logStats");
        // The builder serves only to copy the map, so the record does not depend on how long the
        // caller keeps its own.
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> copy(mox::AttributeMapBuilder::createFromAttributeMap(map));
        statistics.emplace_back(copy->createAttributeMap());
        return mox::STATUS_OK;
    }
    // Counted also when closeStatus makes it report a failure.
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override {
        calls.push_back(L"close");
        ++closes;
        return closeStatus;
    }

    // The reported status goes into the log only; the answer is OK, so the encoder carries on.
    mox::Status generateError(std::size_t i, mox::Status status, const wchar_t* message) override {
        calls.push_back(L"generateError " + std::to_wstring(i) + L" " + std::to_wstring(status) + L" " + message);
        return mox::STATUS_OK;
    }
    mox::Status lumoReportBool(std::size_t i, std::int32_t s, const wchar_t* k, bool v) override {
        calls.push_back(L"bool " + std::to_wstring(i) + L" " + std::to_wstring(s) + L" " + k + L"=" +
                        (v ? L"1" : L"0"));
        return mox::STATUS_OK;
    }
    // std::to_wstring writes six decimals: 0.5 under the key k is logged as "float 0 3 k=0.500000"
    // for index 0 and shape 3.
    mox::Status lumoReportFloat(std::size_t i, std::int32_t s, const wchar_t* k, double v) override {
        calls.push_back(L"float " + std::to_wstring(i) + L" " + std::to_wstring(s) + L" " + k + L"=" +
                        std::to_wstring(v));
        return mox::STATUS_OK;
    }
    mox::Status lumoReportString(std::size_t i, std::int32_t s, const wchar_t* k, const wchar_t* v) override {
        calls.push_back(L"string " + std::to_wstring(i) + L" " + std::to_wstring(s) + L" " + k + L"=" + v);
        return mox::STATUS_OK;
    }
};

} // namespace codecstest
