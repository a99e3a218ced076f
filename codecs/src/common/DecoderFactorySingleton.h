#pragma once

#include "moxx/Decoder.h"
#include "moxx/FileExtensions.h"
#include "moxx/Singleton.h"

#include <string>
#include <utility>

namespace common {

// The factory of one decoder class: its description is given to the constructor once, kept for
// the getters and registered with the extension manager, which owns the factory. create makes a
// new decoder.
template <typename Factory, typename DecoderClass>
class DecoderFactorySingleton : public moxx::DecoderFactory, public moxx::Singleton<Factory> {
public:
    using DecoderType = DecoderClass;

    DecoderFactorySingleton(mox::ContentType contentType, std::wstring id, std::wstring name, std::wstring description,
                            const moxx::FileExtensions& extensions, const char* icon, EmbeddedResources embedded)
        : moxx::DecoderFactory(contentType, id, name, description, extensions, icon, embedded),
          contentType(contentType), id(std::move(id)), name(std::move(name)), description(std::move(description)) {}
    ~DecoderFactorySingleton() override = default;

    moxx::Extension* create() override { return new DecoderClass(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return name; }
    const std::wstring& getDescription() const override { return description; }
    mox::ContentType getContentType() const override { return contentType; }

private:
    const mox::ContentType contentType;
    const std::wstring id;
    const std::wstring name;
    const std::wstring description;
};

} // namespace common
