/*
 * Checks that a stream obtained through an adaptor is handed back to it exactly once and that
 * unusable streams fail with a status and a log line. A test factory claims the "probe" scheme,
 * and its adaptors record creation and destruction in one global Probe. The test reads that record
 * between steps; its counter is never reset, so the expected numbers build on each other and the
 * steps must keep their order.
 */
#include "UnitSupport.h"

#include "common/AdaptedStream.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace codecstest;

// Streams of "probe:" URIs: the path decides what the adaptor hands out.
struct Probe {
    int destroyed = 0;
    // Kept for comparing addresses only: after destroyStream the object is gone and must not be
    // read through this pointer.
    std::istream* lastDestroyed = nullptr;
    std::istream* lastCreated = nullptr;
};
// Global because the adaptors are created inside the factory, where the test has no handle on
// them.
Probe probe;

class ProbeAdaptor final : public moxx::StreamAdaptor {
public:
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override {
        const std::wstring path = uri->getPath();
        if (path == L"/none")
            return nullptr;
        if (path == L"/throw")
            throw std::runtime_error("adaptor fails");
        // For "/empty" the read below hits the end at once and sets the stream's end and fail
        // flags, so a non-null but useless stream is handed out.
        auto* stream = new std::istringstream(path == L"/empty" ? "" : "bytes");
        if (path == L"/empty")
            stream->get(); // at end of file
        probe.lastCreated = stream;
        return stream;
    }
    void destroyStream(std::istream* stream) override {
        ++probe.destroyed;
        probe.lastDestroyed = stream;
        delete stream;
    }
};

class ProbeAdaptorFactory final : public moxx::StreamAdaptorFactory {
public:
    moxx::Extension* create() override { return new ProbeAdaptor(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    // Claims the "probe" scheme alone, so the "nothing:" URI at the end of the test is not
    // accepted here.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override { return uri->getScheme() == L"probe"; }

private:
    std::wstring id = L"test.ProbeAdaptor";
};

TEST(AdaptedStream, GivesTheStreamBackOnceAndFailsWithStatus8) {
    Library library;
    moxx::ExtensionManager::instance()->addFactory(new ProbeAdaptorFactory());
    {
        common::AdaptedStream stream(moxx::URI::create(L"probe:/good"));
        std::string text;
        stream.get() >> text;
        EXPECT_EQ(text, "bytes");
        // Still 0 while the wrapper lives; leaving the block is what raises the count to 1.
        EXPECT_EQ(probe.destroyed, 0);
    }
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_EQ(probe.lastDestroyed, probe.lastCreated);

    testsupport::CapturingLogHandler log;
    // A stream already at its end and no stream at all must look the same to the caller: same
    // status, same log text.
    for (const wchar_t* uri : {L"probe:/empty", L"probe:/none"}) {
        try {
            common::AdaptedStream stream(moxx::URI::create(uri));
            ADD_FAILURE() << "must fail";
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_COULD_NOT_OPEN_FILE);
        }
        EXPECT_TRUE(logged(log, L"Could not open stream for " + std::wstring(uri)));
    }
    // The stream at its end was handed back exactly once; no stream, nothing to hand back.
    EXPECT_EQ(probe.destroyed, 2);
    // The adaptor's own exception arrives as it was thrown, not turned into a status.
    EXPECT_THROW(common::AdaptedStream(moxx::URI::create(L"probe:/throw")), std::runtime_error);
    EXPECT_THROW(common::AdaptedStream(moxx::URI::create(L"nothing:/x")), std::invalid_argument);
}

} // namespace
