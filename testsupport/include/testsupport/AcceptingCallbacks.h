#pragma once

// Host callbacks for tests and benchmarks that accept every message generation hands them, so a
// test's own callbacks override only what they record or answer differently. Base is
// mox::Callbacks or mox::SimpleOutputCallbacks; for the output form the opening and closing of
// the rule error, print and report blocks are accepted as well. What the base already gives a
// default for (coordinate query, progress, stream statistics) is left to the base.

#include "mox/Callbacks.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace testsupport {

namespace detail {

template <class Base> class AcceptingMessages : public Base {
public:
    using Base::Base;

    mox::Status generateError(std::size_t, mox::Status, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status assetError(std::size_t, mox::LumoErrorLevel, const wchar_t*, const wchar_t*, const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status lumoError(std::size_t, std::int32_t, mox::LumoErrorLevel, std::int32_t, std::int32_t,
                          const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status lumoPrint(std::size_t, std::int32_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status lumoReportBool(std::size_t, std::int32_t, const wchar_t*, bool) override { return mox::STATUS_OK; }
    mox::Status lumoReportFloat(std::size_t, std::int32_t, const wchar_t*, double) override { return mox::STATUS_OK; }
    mox::Status lumoReportString(std::size_t, std::int32_t, const wchar_t*, const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status evalBool(std::size_t, std::int32_t, const wchar_t*, bool) override { return mox::STATUS_OK; }
    mox::Status evalFloat(std::size_t, std::int32_t, const wchar_t*, double) override { return mox::STATUS_OK; }
    mox::Status evalString(std::size_t, std::int32_t, const wchar_t*, const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status evalBoolArray(std::size_t, std::int32_t, const wchar_t*, const bool*, std::size_t,
                              std::size_t) override {
        return mox::STATUS_OK;
    }
    mox::Status evalFloatArray(std::size_t, std::int32_t, const wchar_t*, const double*, std::size_t,
                               std::size_t) override {
        return mox::STATUS_OK;
    }
    mox::Status evalStringArray(std::size_t, std::int32_t, const wchar_t*, const wchar_t* const*, std::size_t,
                                std::size_t) override {
        return mox::STATUS_OK;
    }
};

template <class Base> class AcceptingBlocks : public AcceptingMessages<Base> {
public:
    using AcceptingMessages<Base>::AcceptingMessages;

    mox::Status openLumoErrorBlock(const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status openLumoPrintBlock(const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status openLumoReportBlock(const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status closeLumoErrorBlock() override { return mox::STATUS_OK; }
    mox::Status closeLumoPrintBlock() override { return mox::STATUS_OK; }
    mox::Status closeLumoReportBlock() override { return mox::STATUS_OK; }
};

template <class Base>
using AcceptingLayer = std::conditional_t<std::is_base_of_v<mox::SimpleOutputCallbacks, Base>, AcceptingBlocks<Base>,
                                          AcceptingMessages<Base>>;

} // namespace detail

template <class Base = mox::Callbacks> class AcceptingCallbacks : public detail::AcceptingLayer<Base> {
    static_assert(std::is_base_of_v<mox::Callbacks, Base>, "AcceptingCallbacks needs a host callbacks base");

public:
    using detail::AcceptingLayer<Base>::AcceptingLayer;
};

} // namespace testsupport
