#pragma once

#include "moxx/NamePreparator.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// The namespace of the core preparators: every name handed out, with the next counter to try
// when it is asked for again. Names compare exactly.
class DefaultNamespaceInfo : public moxx::NamePreparator::NamespaceInfo {
public:
    DefaultNamespaceInfo();
    ~DefaultNamespaceInfo() override;
    void clear() override;
    // Always 0.
    std::int32_t getInfo() const override;

    // The name itself when it is new, else name + delimiter + the first free counter; the result
    // is recorded. An empty name is "unnamed".
    std::wstring makeUnique(const std::wstring& name, const std::wstring& delimiter);

private:
    std::unordered_map<std::wstring, std::uint32_t> names;
};
