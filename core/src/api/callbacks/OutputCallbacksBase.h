/*
 * Implements the callback half of an output interface by handing message, report and evaluation
 * calls to one handler, while the derived class supplies the streams. Data goes in a loop: a
 * callback enters here, the handler turns it into text, and the text comes back through the
 * derived output's stream methods. Opening a rule block is left to the handler, but closing one
 * takes the handle from the handler and ends in the derived class's close. attachHandler has to
 * run before any callback, because the forwarding methods use the handler without a check.
 */
#pragma once

#include "api/callbacks/DefaultLumoHandler.h"

#include <memory>

// What the file and the memory output share: the message callbacks go to their
// DefaultLumoHandler, which writes its lines back through the output; the rule blocks are opened
// by the handler and closed with the output's own close.
template <class Interface> class OutputCallbacksBase : public Interface {
public:
    // Made after the output itself, since the handler opens the generate error log through it.
    void attachHandler(mox::SimpleOutputCallbacks::StringEncoding encoding, const wchar_t* errorLogName) {
        // A call from this class's constructor would come too early: the derived part would not
        // exist yet, so virtual calls would not reach its stream methods. If the handler's
        // constructor throws, the member keeps its earlier value, null on a first call, and the
        // exception goes on to the caller.
        handler = std::make_unique<DefaultLumoHandler>(this, encoding, errorLogName);
    }

    // The status argument is part of the message, while the returned status is the handler's own
    // answer.
    mox::Status generateError(std::size_t isIndex, mox::Status status, const wchar_t* message) override {
        return handler->generateError(isIndex, status, message);
    }
    mox::Status assetError(std::size_t isIndex, mox::LumoErrorLevel level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override {
        return handler->assetError(isIndex, level, key, uri, message);
    }
    mox::Status lumoError(std::size_t isIndex, std::int32_t shapeID, mox::LumoErrorLevel level, std::int32_t methodId,
                          std::int32_t pc, const wchar_t* message) override {
        return handler->lumoError(isIndex, shapeID, level, methodId, pc, message);
    }
    // The text goes out unchanged, no line break added.
    mox::Status lumoPrint(std::size_t isIndex, std::int32_t shapeID, const wchar_t* text) override {
        return handler->lumoPrint(isIndex, shapeID, text);
    }
    mox::Status lumoReportBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override {
        return handler->lumoReportBool(isIndex, shapeID, key, value);
    }
    mox::Status lumoReportFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override {
        return handler->lumoReportFloat(isIndex, shapeID, key, value);
    }
    mox::Status lumoReportString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                 const wchar_t* value) override {
        return handler->lumoReportString(isIndex, shapeID, key, value);
    }
    mox::Status evalBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override {
        return handler->evalBool(isIndex, shapeID, key, value);
    }
    mox::Status evalFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override {
        return handler->evalFloat(isIndex, shapeID, key, value);
    }
    mox::Status evalString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                           const wchar_t* value) override {
        return handler->evalString(isIndex, shapeID, key, value);
    }
    // Neither the pointer nor count and rows are checked or combined here; the handler gets all
    // three as they came.
    mox::Status evalBoolArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              std::size_t count, std::size_t rows) override {
        return handler->evalBoolArray(isIndex, shapeID, key, values, count, rows);
    }
    mox::Status evalFloatArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               std::size_t count, std::size_t rows) override {
        return handler->evalFloatArray(isIndex, shapeID, key, values, count, rows);
    }
    mox::Status evalStringArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* const* values, std::size_t count, std::size_t rows) override {
        return handler->evalStringArray(isIndex, shapeID, key, values, count, rows);
    }

    // Holds for each derived class that does not override it, so such a class needs a seek that
    // works.
    bool supportsSeeking() const override { return true; }

    // The handler keeps the handle of the stream it opens, which is why closeBlock has to ask for
    // it.
    mox::Status openLumoErrorBlock(const wchar_t* name) override {
        return handler->openBlock(DefaultLumoHandler::Block::Error, name);
    }
    mox::Status openLumoPrintBlock(const wchar_t* name) override {
        return handler->openBlock(DefaultLumoHandler::Block::Print, name);
    }
    mox::Status openLumoReportBlock(const wchar_t* name) override {
        return handler->openBlock(DefaultLumoHandler::Block::Report, name);
    }
    mox::Status closeLumoErrorBlock() override { return closeBlock(DefaultLumoHandler::Block::Error); }
    mox::Status closeLumoPrintBlock() override { return closeBlock(DefaultLumoHandler::Block::Print); }
    mox::Status closeLumoReportBlock() override { return closeBlock(DefaultLumoHandler::Block::Report); }

protected:
    // Destroyed after the derived output has closed its streams; the handler closes nothing.
    ~OutputCallbacksBase() override = default;

private:
    // Takes the handle out of the handler first, then closes the stream with no shape indices. A
    // handle of 0 means there is nothing to close and counts as success. The explicit this is
    // needed because close comes from the template parameter, where an unqualified name would not
    // be looked up.
    mox::Status closeBlock(DefaultLumoHandler::Block block) {
        const std::uint64_t handle = handler->releaseBlock(block);
        return handle != 0 ? this->close(handle, nullptr, 0) : mox::STATUS_OK;
    }

    // Null until attachHandler has run; owned here, and it works on the output that contains it.
    std::unique_ptr<DefaultLumoHandler> handler;
};
