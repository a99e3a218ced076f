#pragma once

#include "moxx/NamePreparator.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// Names of the COLLADA encoder. Default namespaces keep the core's legalisation and numbering
// (document and texture files); a NamespaceInfo of this class numbers names the way COLLADA ids
// are built: ASCII letters and digits only, a counter appended without a delimiter.
class ColladaNamePreparator final : public moxx::DefaultNamePreparator {
public:
    // The name table of one COLLADA namespace: name -> the next number to try for it.
    class NamespaceInfo final : public moxx::NamePreparator::NamespaceInfo {
    public:
        static constexpr std::int32_t KIND = 1;
        ~NamespaceInfo() override;
        void clear() override;
        std::int32_t getInfo() const override;
        std::unordered_map<std::wstring, std::uint32_t> names;
    };

    ColladaNamePreparator();
    ~ColladaNamePreparator() override;

    void uniquify(std::wstring& name, Entity entity, const NamespaceInfoPtr& ns) override;
};

// Makes name a COLLADA name unique in the table: characters outside a-z, A-Z, 0-9 become "_",
// an empty name "unnamed", trailing digits of a name that is not all digits are dropped (they
// would read as a counter), and a name already taken gets the lowest free counter from its
// stored one on.
std::wstring makeColladaName(std::unordered_map<std::wstring, std::uint32_t>& table, const std::wstring& name);
