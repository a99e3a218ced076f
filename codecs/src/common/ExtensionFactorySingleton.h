#pragma once

#include "moxx/Singleton.h"

#include <string>
#include <utility>

namespace moxx {
class Extension;
}

namespace common {

// The factory of one resolve-map provider or stream adaptor class (FactoryBase is
// moxx::ResolveMapProviderFactory or moxx::StreamAdaptorFactory) under fixed texts; the concrete
// factory decides which URIs it handles.
template <typename Factory, typename FactoryBase, typename ExtensionClass>
class ExtensionFactorySingleton : public FactoryBase, public moxx::Singleton<Factory> {
public:
    ~ExtensionFactorySingleton() override = default;

    moxx::Extension* create() override { return new ExtensionClass(); }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return name; }
    const std::wstring& getDescription() const override { return description; }

protected:
    ExtensionFactorySingleton(std::wstring id, std::wstring name, std::wstring description)
        : id(std::move(id)), name(std::move(name)), description(std::move(description)) {}

private:
    const std::wstring id;
    const std::wstring name;
    const std::wstring description;
};

} // namespace common
