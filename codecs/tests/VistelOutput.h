/*
 * Records in memory what is sent to a set of output callbacks and lets the test decide the
 * answers. Opening appends an entity and returns a handle, which writing and closing turn back
 * into a position in the same vector. Statistics and generate errors go to lists of their own, in
 * order of arrival. The statuses, refused names and coordinate function are read at each call, so
 * a test sets them before the calls they should affect.
 */
#pragma once

// Output callbacks of the web scene tests: every entity kept in memory with its writes, the
// statistics and generate errors recorded, coordinates answered by the test.

#include "CodecsTestCommon.h"

#include "mox/Callbacks.h"
#include "util/common/StringUtils.h"

#include "testsupport/AcceptingCallbacks.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vistelt {

using codecstest::BuilderPtr;
using codecstest::MapPtr;

// Output callbacks keeping every entity; names in existing refuse open mode 1.
class SceneOutput final : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    struct Entity {
        std::wstring encoder;
        std::wstring name;
        mox::ContentType type;
        OpenMode mode;
        std::string bytes;
        // Keeps the write boundaries that bytes loses: writing "ab" then "c" gives bytes "abc",
        // chunks "ab" and "c", and writes 2.
        std::vector<std::string> chunks;
        std::vector<std::size_t> indices;
        std::size_t writes = 0;
        bool closed = false;
    };
    struct Stats {
        mox::ContentType type;
        std::vector<std::size_t> indices;
        MapPtr map;
    };

    std::vector<Entity> entities;
    std::set<std::wstring> existing;
    mox::Status openStatus = mox::STATUS_OK;
    mox::Status writeStatus = mox::STATUS_OK;
    mox::Status closeStatus = mox::STATUS_OK;
    std::vector<Stats> stats;
    std::vector<std::wstring> errors;
    std::function<double(std::size_t, CoordSelector, double, double, double)> coords;

    // The first entity of that name wins if it was opened twice. The pointer goes into the vector,
    // so a later open can invalidate it.
    const Entity* entity(const std::wstring& name) const {
        for (const Entity& e : entities)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t* id, mox::ContentType type, const wchar_t* name, StringEncoding, OpenMode mode,
                       mox::Status* status) override {
        // Tested before openStatus, so this refusal takes precedence. Opening does not add to
        // existing; only the test fills it.
        if (mode == OPENMODE_CREATE_NEW && existing.count(name) != 0) {
            *status = mox::STATUS_FILE_ALREADY_EXISTS;
            return 0;
        }
        *status = openStatus;
        if (openStatus != mox::STATUS_OK)
            return 0;
        // Positional initialisation: the values must follow the field order of Entity.
        entities.push_back({id, name, type, mode, {}, {}, {}, 0, false});
        // The size after appending is the index plus one: the first entity gets handle 1, and 0 is
        // left for failure.
        return entities.size();
    }
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        // A refused write leaves bytes, chunks and the count untouched.
        if (writeStatus != mox::STATUS_OK)
            return writeStatus;
        entities[handle - 1].bytes.append(reinterpret_cast<const char*>(bytes), size);
        entities[handle - 1].chunks.emplace_back(reinterpret_cast<const char*>(bytes), size);
        ++entities[handle - 1].writes;
        return mox::STATUS_OK;
    }
    mox::Status writeString(std::uint64_t handle, const wchar_t* text) override {
        const std::string u = util::StringUtils::toUTF8(text);
        // Going through write makes a string count as one write and obey writeStatus.
        return write(handle, reinterpret_cast<const std::uint8_t*>(u.data()), u.size());
    }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_FILE_SEEK_FAILED; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    mox::Status logStats(std::uint64_t, const std::size_t* values, std::size_t count, mox::ContentType type,
                         const mox::AttributeMap* map) override {
        // The entry gets a map built here, so it does not rely on the caller's map after the call.
        BuilderPtr copy(mox::AttributeMapBuilder::createFromAttributeMap(map));
        stats.push_back({type, std::vector<std::size_t>(values, values + (values != nullptr ? count : 0)),
                         MapPtr(copy->createAttributeMap())});
        return mox::STATUS_OK;
    }
    mox::Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) override {
        if (handle == 0 || handle > entities.size())
            return mox::STATUS_ILLEGAL_VALUE;
        entities[handle - 1].indices.assign(indices, indices + (indices != nullptr ? count : 0));
        // Set even when closeStatus reports a failure.
        entities[handle - 1].closed = true;
        return closeStatus;
    }
    mox::Status generateError(std::size_t index, mox::Status status, const wchar_t* message) override {
        // Index 3, status 5 and "lost" give "3 5 lost"; a null message leaves "3 5 " with its
        // trailing space.
        errors.push_back(std::to_wstring(index) + L" " + std::to_wstring(status) + L" " +
                         (message != nullptr ? message : L""));
        return mox::STATUS_OK;
    }
    double lumoGetCoord(std::size_t index, CoordSelector selector, double x, double y, double z,
                        mox::Status* status) override {
        if (coords)
            return coords(index, selector, x, y, z);
        return mox::Callbacks::lumoGetCoord(index, selector, x, y, z, status);
    }
};

} // namespace vistelt
