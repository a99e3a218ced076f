#pragma once

#include "mox/API.h"

#include <cstdint>
#include <memory>
#include <string>

namespace moxx {

// Makes names that encoders write legal for their kind (legalize) and unique within a namespace
// (uniquify). Callers keep one namespace per set of names that must not collide.
class MOX_CORE_API NamePreparator {
public:
    enum Entity : std::uint32_t {
        ENTITY_MATERIAL = 0,
        ENTITY_MESH = 1,
        ENTITY_SHAPE = 2,
        ENTITY_GROUP = 3,
        ENTITY_TEXTURE = 4,
        ENTITY_FILE = 5,
    };

    // The names already handed out within one set. Not synchronised.
    class MOX_CORE_API NamespaceInfo {
    public:
        virtual ~NamespaceInfo();
        // Forgets every name.
        virtual void clear() = 0;
        virtual std::int32_t getInfo() const = 0;

    protected:
        NamespaceInfo();
        NamespaceInfo(const NamespaceInfo&) = default;
        NamespaceInfo& operator=(const NamespaceInfo&) = default;
    };
    using NamespaceInfoPtr = std::shared_ptr<NamespaceInfo>;

    virtual ~NamePreparator();

    virtual NamespaceInfoPtr newNamespace() = 0;
    virtual void legalize(std::wstring& name, Entity entity) = 0;
    virtual std::wstring legalized(const std::wstring& name, Entity entity);
    // Changes the name in place and records the result in the namespace.
    virtual void uniquify(std::wstring& name, Entity entity, const NamespaceInfoPtr& ns) = 0;
    virtual std::wstring uniquified(const std::wstring& name, Entity entity, const NamespaceInfoPtr& ns);

    void legalizeAndUniquify(std::wstring& name, Entity entity, const NamespaceInfoPtr& ns);
    std::wstring legalizedAndUniquified(const std::wstring& name, Entity entity, const NamespaceInfoPtr& ns);

protected:
    NamePreparator();
    NamePreparator(const NamePreparator&) = default;
    NamePreparator& operator=(const NamePreparator&) = default;
};

// The core's preparator. File names lose control characters and the characters
// < > : " / \ | ? * # [ ] @ !, a leading or trailing full stop or blank, and get "_" appended
// when they are exactly a reserved device name ("con", "nul", "prn", "com1".."com9",
// "lpt1".."lpt9"; case-sensitive). Other kinds are legal as they are. Uniquify appends the
// delimiter and a counter; a file name's counter goes on its stem (the text before the last
// full stop), and only the stem is recorded. Names compare exactly; an empty name becomes
// "unnamed". A namespace must come from this preparator's newNamespace.
class MOX_CORE_API DefaultNamePreparator : public NamePreparator {
public:
    explicit DefaultNamePreparator(const std::wstring& delimiter = L"_", const std::wstring& filenameDelimiter = L"_");
    ~DefaultNamePreparator() override;

    NamespaceInfoPtr newNamespace() override;
    void legalize(std::wstring& name, Entity entity) override;
    // Throws moxx::StatusException 30 "Illegal namespace object." for a namespace of another
    // kind, or none; the name is then unchanged.
    void uniquify(std::wstring& name, Entity entity, const NamespaceInfoPtr& ns) override;

    void setDelimiter(const std::wstring& delimiter);
    // Characters that file names may not hold become "_".
    void setFilenameDelimiter(const std::wstring& delimiter);

private:
    std::wstring delimiter;
    std::wstring filenameDelimiter;
};

// Like DefaultNamePreparator, but file names keep printable ASCII (U+0020..U+007E) only; every
// other unit becomes "_".
class MOX_CORE_API AsciiFileNamePreparator : public DefaultNamePreparator {
public:
    explicit AsciiFileNamePreparator(const std::wstring& delimiter = L"_",
                                     const std::wstring& filenameDelimiter = L"_");
    ~AsciiFileNamePreparator() override;

    void legalize(std::wstring& name, Entity entity) override;
};

} // namespace moxx
