// A status exception thrown in another library must reach the translator as itself, not as a
// plain std::exception; this needs the exception type exported from the core library.

#include "mox/Object.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(CrossLibrary, StatusExceptionFromAPlugInKeepsItsStatus) {
    void* fixture = dlopen(testsupport::fixtureLibraryPath(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fixture, nullptr) << dlerror();
    using Create = const mox::Object* (*)(int);
    auto create = reinterpret_cast<Create>(dlsym(fixture, "moxFixtureCreateThrowingObject"));
    ASSERT_NE(create, nullptr);

    testsupport::CapturingLogHandler capture;
    const mox::Object* object = create(mox::STATUS_ENCODER_NOT_FOUND);
    std::size_t capacity = 0;
    mox::Status status = mox::STATUS_OK;
    object->toXMLDocument(nullptr, &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_ENCODER_NOT_FOUND);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], L"mox::Object::toXMLDocument failed, exception caught: 'Encoder not found.'");
    EXPECT_EQ(messages[1], L"Status code = 20 = Encoder not found.");
    object->destroy();
    dlclose(fixture);
}

} // namespace
