#pragma once

#include "mox/Callbacks.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Turns the message callbacks of the built-in outputs into text lines, written through the very
// output that owns the handler into four streams: the generate error log and the rule error,
// print and report blocks. Messages for a stream that is not open are dropped with status 0.
// Takes no lock: one message is one write into its stream.
class DefaultLumoHandler {
public:
    enum class Block { Error, Print, Report };

    // Opens the generate error log at once when errorLogName is neither null nor empty; a failed
    // open throws moxx::StatusException with the status of the open.
    DefaultLumoHandler(mox::SimpleOutputCallbacks* out, mox::SimpleOutputCallbacks::StringEncoding encoding,
                       const wchar_t* errorLogName);
    DefaultLumoHandler(const DefaultLumoHandler&) = delete;
    DefaultLumoHandler& operator=(const DefaultLumoHandler&) = delete;
    // Closes nothing: the output closes its streams itself.
    virtual ~DefaultLumoHandler() = default;

    // Opens a rule block unless it is open already (then 0 and nothing else happens).
    mox::Status openBlock(Block block, const wchar_t* name);
    // The block's handle, 0 when it is not open; the block counts as closed afterwards.
    std::uint64_t releaseBlock(Block block);

    mox::Status generateError(std::size_t isIndex, mox::Status status, const wchar_t* message);
    mox::Status assetError(std::size_t isIndex, mox::LumoErrorLevel level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message);
    mox::Status lumoError(std::size_t isIndex, std::int32_t shapeID, mox::LumoErrorLevel level, std::int32_t methodId,
                          std::int32_t pc, const wchar_t* message);
    mox::Status lumoPrint(std::size_t isIndex, std::int32_t shapeID, const wchar_t* text);
    mox::Status lumoReportBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value);
    mox::Status lumoReportFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value);
    mox::Status lumoReportString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value);
    mox::Status evalBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value);
    mox::Status evalFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value);
    mox::Status evalString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value);
    mox::Status evalBoolArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              std::size_t count, std::size_t rows);
    mox::Status evalFloatArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               std::size_t count, std::size_t rows);
    mox::Status evalStringArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* const* values, std::size_t count, std::size_t rows);

private:
    std::uint64_t& handleOf(Block block);
    mox::Status writeLine(std::uint64_t handle, const std::wstring& line);

    mox::SimpleOutputCallbacks* out;
    std::uint64_t generateErrorLog = 0;
    std::uint64_t errorBlock = 0;
    std::uint64_t printBlock = 0;
    std::uint64_t reportBlock = 0;
    mox::SimpleOutputCallbacks::StringEncoding encoding;
};
