// The one core of the unit test program. A core that was shut down does not start again in the
// same process, so the program starts it before its first test, with the codecs' factories
// added as the plug-in adds them, and shuts it down after its last, releasing the codecs first as
// the plug-in's unregistration does. Its tests therefore run in one process in any order.
#include "UnitSupport.h"

#include "textures/TextureEncoderFactories.h"

#include "testsupport/StartedLibrary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace codecstest {

namespace {

// The level the core starts at; a test's Library sets its own while it lives.
constexpr mox::LogLevel STARTING_LEVEL = mox::LOG_INFO;

std::unique_ptr<testsupport::StartedLibrary>& sharedCore() {
    static std::unique_ptr<testsupport::StartedLibrary> core;
    return core;
}

class SharedCoreEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        sharedCore() = std::make_unique<testsupport::StartedLibrary>(std::vector<std::wstring>{}, STARTING_LEVEL);
        ASSERT_NE(sharedCore()->handle, nullptr) << "the core did not start: status " << sharedCore()->status;
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
    }
    // While the program still runs, not among the static destructors.
    void TearDown() override {
        codecs::unregisterFactories();
        sharedCore().reset();
    }
};

[[maybe_unused]] ::testing::Environment* const sharedCoreEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedCoreEnvironment);

// Tests put stand-ins (testsupport::registerTestTextureEncoders, or encoders of their own) under
// the identifiers of the codecs' texture encoders. After each test the codecs' own take their
// identifiers back, so that no test sees another's stand-ins. The manager still owns a replaced
// factory: adding it again only gives it its entry back.
class TextureEncodersPutBack final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
        if (manager == nullptr)
            return;
        for (moxx::ExtensionFactory* factory :
             std::initializer_list<moxx::ExtensionFactory*>{JPGEncoderFactory::getInstance(),
                                                            PNGEncoderFactory::getInstance(),
                                                            TIFFEncoderFactory::getInstance(),
                                                            DxtEncoderFactory::getInstance(),
                                                            RAWEncoderFactory::getInstance()})
            if (factory != nullptr)
                manager->addFactory(factory);
    }
};

[[maybe_unused]] const bool putBackAppended = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TextureEncodersPutBack);
    return true;
}();

} // namespace

struct Library::Started {
    mox::LogLevel previousLevel;
};

Library::Library(mox::LogLevel level) : started(std::make_unique<Started>(Started{mox::getLogLevel()})) {
    mox::setLogLevel(level);
}

Library::~Library() {
    mox::setLogLevel(started->previousLevel);
}

const mox::Object* Library::handle() const {
    return sharedCore() ? sharedCore()->handle : nullptr;
}

// The factories were added when the core started.
StartedCodecs::StartedCodecs() = default;

} // namespace codecstest
