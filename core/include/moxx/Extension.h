#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"

#include <cstdint>
#include <memory>
#include <string>

namespace moxx {

class URI;

// Base of everything the core or an extension library plugs in: encoders, decoders, stream
// adaptors and resolve-map providers. Each concrete extension is made by its factory.
class MOX_CORE_API Extension {
public:
    enum ExtensionType : std::int32_t {
        ET_UNDEFINED = 0,
        ET_STREAMADAPTOR = 1,
        ET_RESOLVEMAPPROVIDER = 2,
        ET_ENCODER = 3,
        ET_DECODER = 4,
        ET_COUNT = 5, // what toExtensionType answers for an unknown name
    };
    // What toContentType answers for an unknown name.
    static constexpr std::int32_t CT_COUNT = 14;

    virtual ~Extension();
    virtual ExtensionType getExtensionType() const = 0;
    virtual mox::ContentType getContentType() const = 0;

    // Exact, case-sensitive lookups in the name tables; unknown names give ET_COUNT and CT_COUNT.
    static ExtensionType toExtensionType(const std::wstring& name);
    static mox::ContentType toContentType(const std::wstring& name);
    // The table entries; std::invalid_argument "extension type is out of range" or "content type
    // is out of range" outside the tables.
    static const std::wstring& toString(ExtensionType type);
    static const std::wstring& toString(mox::ContentType type);

protected:
    Extension();
    Extension(const Extension&) = default;
    Extension& operator=(const Extension&) = default;
};

// Makes one kind of extension: registered once with the extension manager, which owns it from
// then on and asks it for a fresh extension per request. Factories are shared by all threads
// once registered and must not change after registration.
class MOX_CORE_API ExtensionFactory {
public:
    virtual ~ExtensionFactory();
    // A new extension owned by the caller; only the extension manager calls it.
    virtual Extension* create() = 0;
    // Unique identifier: the library's name followed by the class name.
    virtual const std::wstring& getID() const = 0;
    virtual const std::wstring& getName() const = 0;
    virtual const std::wstring& getDescription() const = 0;
    virtual mox::ContentType getContentType() const = 0;
    virtual Extension::ExtensionType getExtensionType() const = 0;
    // Rank among the factories that accept the same URI (higher wins); getDefaultMerit here.
    virtual float getMerit() const;
    virtual bool canHandleURI(std::shared_ptr<URI> uri) const = 0;

    // 1.0
    static float getDefaultMerit();

protected:
    ExtensionFactory();
    ExtensionFactory(const ExtensionFactory&) = default;
    ExtensionFactory& operator=(const ExtensionFactory&) = default;
};

} // namespace moxx
