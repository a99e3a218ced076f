/*
 * Supplies small decoders, encoders, stream adaptors and matching factories whose answers a test
 * picks through constructor arguments or public fields. The products do no real work, so a test
 * sees only how factories are asked, chosen and deleted. Decoder factories count the questions put
 * to them, and several factories can be told to create nothing. Encoder factories first have their
 * description built by a helper, since the base class takes it ready-made.
 */
#pragma once

// Small extensions for the registry and description tests.

#include "mox/AttributeMap.h"
#include "moxx/Decoder.h"
#include "moxx/Encoder.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/GenerateContext.h"
#include "moxx/MOXUtils.h"
#include "moxx/ResolveMapProvider.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"

#include <functional>
#include <memory>
#include <string>

namespace exttest {

// A parsed URI.
inline std::shared_ptr<moxx::URI> parse(const std::wstring& text) {
    return moxx::URI::create(text);
}

class TestDecoder final : public moxx::Decoder {
public:
    explicit TestDecoder(mox::ContentType type) : type(type) {}
    mox::ContentType getContentType() const override { return type; }
    // Leaves the content list and all other arguments untouched, so decoding with it succeeds with
    // no result.
    void decode(std::vector<std::shared_ptr<moxx::Content>>&, std::istream&, mox::Cache*, const std::wstring&,
                const moxx::ResolveMap*, std::wstring&) override {}

private:
    mox::ContentType type;
};

// A decoder factory whose merit, URI answer and product can be chosen; counts the questions it
// is asked.
class TestDecoderFactory final : public moxx::DecoderFactory {
public:
    // The id, type and extensions also go to the base class, which makes the decoder description.
    // Merit and the URI answer stay in this class and affect only the overridden getters.
    TestDecoderFactory(const std::wstring& id, mox::ContentType type, float merit = 1.0f, bool accepts = true,
                       std::vector<std::wstring> extensions = {L".tst"},
                       EmbeddedResources embedded = NO_EMBEDDED_RESOURCES)
        : moxx::DecoderFactory(type, id, L"Test decoder", L"Decodes tests.", moxx::FileExtensions(extensions), nullptr,
                               embedded),
          id(id), type(type), merit(merit), accepts(accepts) {}
    ~TestDecoderFactory() override {
        // Runs when the factory is deleted, whoever deletes it. The counter must therefore outlive
        // the factory.
        if (deletions != nullptr)
            ++*deletions;
    }

    // The flag is read on each call, so a test can switch it after the factory has been
    // registered.
    moxx::Extension* create() override { return createsNothing ? nullptr : new TestDecoder(type); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return name; }
    const std::wstring& getDescription() const override { return description; }
    mox::ContentType getContentType() const override { return type; }
    float getMerit() const override {
        // Counting inside a const getter needs the mutable counters below.
        ++meritQuestions;
        return merit;
    }
    // The answer is the one fixed at construction. Neither the URI nor the extensions passed to
    // the constructor are looked at, so a factory for .tst accepts a .obj file too.
    bool canHandleURI(std::shared_ptr<moxx::URI>) const override {
        ++uriQuestions;
        return accepts;
    }

    bool createsNothing = false;
    int* deletions = nullptr; // counts this factory's deletion when set
    mutable int meritQuestions = 0;
    mutable int uriQuestions = 0;

private:
    std::wstring id;
    std::wstring name = L"Test decoder";
    std::wstring description = L"Decodes tests.";
    mox::ContentType type;
    float merit;
    bool accepts;
};

class TestStreamAdaptor final : public moxx::StreamAdaptor {
public:
    // No stream is ever handed out, which is why destroyStream has nothing to release.
    std::istream* createStream(std::shared_ptr<moxx::URI>) override { return nullptr; }
    void destroyStream(std::istream*) override {}
};

class TestStreamAdaptorFactory final : public moxx::StreamAdaptorFactory {
public:
    // The claimed type is free to choose, so a test can present a stream adaptor factory that
    // reports a content type other than CT_UNDEFINED.
    TestStreamAdaptorFactory(const std::wstring& id, bool createsNothing = false,
                             mox::ContentType claimedType = mox::CT_UNDEFINED)
        : id(id), createsNothing(createsNothing), claimedType(claimedType) {}
    moxx::Extension* create() override { return createsNothing ? nullptr : new TestStreamAdaptor(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    mox::ContentType getContentType() const override { return claimedType; }
    // Accepts only URIs whose scheme is exactly tst. The pointer is dereferenced, so it must not
    // be null.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override { return uri->getScheme() == L"tst"; }

private:
    std::wstring id;
    bool createsNothing;
    mox::ContentType claimedType;
};

class TestResolveMapProviderFactory final : public moxx::ResolveMapProviderFactory {
public:
    explicit TestResolveMapProviderFactory(const std::wstring& id) : id(id) {}
    // Accepts every URI above all else but has no provider to give, so callers meet a factory that
    // is chosen and then creates nothing.
    moxx::Extension* create() override { return nullptr; }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    bool canHandleURI(std::shared_ptr<moxx::URI>) const override { return true; }

private:
    std::wstring id;
};

class TestEncoder final : public moxx::GeometryEncoder {
public:
    using moxx::GeometryEncoder::GeometryEncoder;
};

// An encoder description with the given int options.
inline const mox::EncoderInfo* describeEncoder(const std::wstring& id, const std::vector<std::wstring>& optionKeys) {
    moxx::EncoderInfoBuilder builder;
    builder.setType(mox::CT_GEOMETRY);
    builder.setID(id);
    builder.setName(L"Test encoder");
    builder.setDescription(L"Encodes tests.");
    // A plain pointer, released by hand below once the map has been created from it.
    mox::AttributeMapBuilder* options = mox::AttributeMapBuilder::create();
    // Each key becomes an int option with the value 1; an empty list gives a description without
    // options.
    for (const std::wstring& key : optionKeys)
        options->setInt(key.c_str(), 1);
    builder.setDefaultOptions(options->createAttributeMap());
    options->destroy();
    // Hands the finished description over as a raw pointer; the test encoder factory passes it
    // straight to its base class.
    return builder.createAndReset();
}

class TestEncoderFactory final : public moxx::EncoderFactory {
public:
    explicit TestEncoderFactory(const std::wstring& id, const std::vector<std::wstring>& optionKeys = {L"a"},
                                bool createsNothing = false)
        : moxx::EncoderFactory(describeEncoder(id, optionKeys)), createsNothing(createsNothing) {}
    // The encoder gets the factory's own id, while options and callbacks are passed on unchanged.
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return createsNothing ? nullptr : new TestEncoder(getID(), options, callbacks);
    }

private:
    bool createsNothing;
};

// The text of a thrown exception, or "<none>".
inline std::string failureText(const std::function<void()>& f) {
    // Only exceptions derived from std::exception are turned into text; anything else passes
    // through to the caller.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<none>";
}

} // namespace exttest
