// Extension libraries for the start-up tests, all built from this source. Compile definitions
// choose the variant:
//   MOX_FIXTURE_NAME              the variant's name, part of its factory identifiers
//   MOX_FIXTURE_MINOR             the interface minor version it reports (default: the core's 4)
//   MOX_FIXTURE_NO_MINOR          it lacks getVersionMinor; its static constructor writes the
//                                 file named by MOX_FIXTURE_MARKER_FILE, proving its code ran
//   MOX_FIXTURE_THROW_REGISTER    its registration replaces the "valid" variant's encoder, adds
//                                 factories of its own, then throws
//   MOX_FIXTURE_THROW_UNREGISTER  its unregistration throws
// Every registration and unregistration is logged at info level, so tests can count them.

#include "mox/AttributeMap.h"
#include "moxx/Decoder.h"
#include "moxx/Encoder.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/FileExtensions.h"
#include "moxx/LogFormatter.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// C linkage keeps the plain function name, so the symbol can be looked up by that name after
// loading. Default visibility exports it even if the library is built with hidden symbols.
#define MOX_FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef MOX_FIXTURE_MINOR
#define MOX_FIXTURE_MINOR 4
#endif

namespace {

// The empty wide literal in front joins with the macro and makes the whole literal wide, so
// MOX_FIXTURE_NAME must be a quoted string.
const std::wstring NAME = L"" MOX_FIXTURE_NAME;

// Two factories share an identifier exactly when variant and kind agree, which is what lets one
// library take over another's encoder. Variant "valid" with kind "FixtureEncoder" gives an
// identifier ending in "valid.FixtureEncoder".
std::wstring fixtureId(const std::wstring& variant, const wchar_t* kind) {
    return L"com.vorn.mox.test." + variant + L"." + kind;
}

#ifdef MOX_FIXTURE_NO_MINOR
// The constructor of the global object below runs while the library is being loaded, before any
// exported function can be called.
struct MarkCodeRan {
    MarkCodeRan() {
        // Without the variable nothing is written. Opening for writing is enough to create the
        // file, which stays empty.
        if (const char* marker = std::getenv("MOX_FIXTURE_MARKER_FILE"))
            if (std::FILE* f = std::fopen(marker, "w"))
                std::fclose(f);
    }
} markCodeRan;
#endif

class FixtureEncoder final : public moxx::GeometryEncoder {
public:
    using moxx::GeometryEncoder::GeometryEncoder;
};

class FixtureEncoderFactory final : public moxx::EncoderFactory {
public:
    explicit FixtureEncoderFactory(const std::wstring& variant) : moxx::EncoderFactory(describe(variant)) {}

    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new FixtureEncoder(getID(), options, callbacks);
    }

private:
    // Static because it runs before the base class is constructed, when no member can be used yet.
    static const mox::EncoderInfo* describe(const std::wstring& variant) {
        moxx::EncoderInfoBuilder builder;
        builder.setType(mox::CT_GEOMETRY);
        builder.setID(fixtureId(variant, L"FixtureEncoder"));
        // Uses this library's NAME, not the variant: an encoder registered under "valid" by
        // another library still shows which library it came from.
        builder.setName(L"Fixture encoder of " + NAME);
        builder.setDescription(L"Writes nothing.");
        builder.setExtension(L".fix");
        mox::AttributeMapBuilder* options = mox::AttributeMapBuilder::create();
        options->setInt(L"fixtureOption", 1);
        builder.setDefaultOptions(options->createAttributeMap());
        // The options builder is released through its own destroy() once the map has been created
        // from it.
        options->destroy();
        return builder.createAndReset();
    }
};

class FixtureDecoder final : public moxx::GeometryDecoder {
public:
    // Leaves the content list and the stream untouched.
    void decode(std::vector<std::shared_ptr<moxx::Content>>&, std::istream&, mox::Cache*, const std::wstring&,
                const moxx::ResolveMap*, std::wstring&) override {}
};

class FixtureDecoderFactory final : public moxx::DecoderFactory {
public:
    // The identifier is built twice: the base constructor runs before the members exist, and getID
    // needs a string of its own to return by reference.
    explicit FixtureDecoderFactory(const std::wstring& variant)
        : moxx::DecoderFactory(mox::CT_GEOMETRY, fixtureId(variant, L"FixtureDecoder"), L"Fixture decoder",
                               L"Reads nothing.", moxx::FileExtensions(std::vector<std::wstring>{L".fix", L".FIXB"}),
                               "fixture.png", HAS_EMBEDDED_RESOURCES),
          id(fixtureId(variant, L"FixtureDecoder")) {}

    moxx::Extension* create() override { return new FixtureDecoder(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return name; }
    const std::wstring& getDescription() const override { return description; }
    mox::ContentType getContentType() const override { return mox::CT_GEOMETRY; }

private:
    // Kept as members because the getters return references, which must stay valid after the call.
    // The texts repeat those given to the base class and have to be changed together with them.
    std::wstring id;
    std::wstring name = L"Fixture decoder";
    std::wstring description = L"Reads nothing.";
};

} // namespace

MOX_FIXTURE_EXPORT int getVersionMajor() {
    return 2;
}

#ifndef MOX_FIXTURE_NO_MINOR
MOX_FIXTURE_EXPORT int getVersionMinor() {
    return MOX_FIXTURE_MINOR;
}
#endif

MOX_FIXTURE_EXPORT void registerExtensionFactories(moxx::ExtensionManager* manager) {
    // Logged before anything is added, so a registration that throws is counted as well.
    moxx::LogInfo("fixture %1% registers") % NAME;
#ifdef MOX_FIXTURE_THROW_REGISTER
    // Goes in under the identifier of the "valid" variant, hence the literal in place of NAME.
    manager->addFactory(new FixtureEncoderFactory(L"valid"));
    manager->addFactory(new FixtureEncoderFactory(NAME));
    manager->addFactory(new FixtureDecoderFactory(NAME));
    // Thrown after the three factories were handed over, so the manager has to deal with a
    // registration that was half done.
    throw std::runtime_error("fixture registration fails");
#else
    manager->addFactory(new FixtureEncoderFactory(NAME));
    manager->addFactory(new FixtureDecoderFactory(NAME));
#endif
}

MOX_FIXTURE_EXPORT void unregisterExtensionFactories(moxx::ExtensionManager*) {
    // Logged before the possible throw, so a failing unregistration still shows up in the count.
    moxx::LogInfo("fixture %1% unregisters") % NAME;
#ifdef MOX_FIXTURE_THROW_UNREGISTER
    throw std::runtime_error("fixture unregistration fails");
#endif
}
