#pragma once

#include "attributes/PODStringVector.h"
#include "mox/DecoderInfo.h"

#include <string>

// The description of a decoder, built by its factory and handed out as copies.
class DecoderInfoImpl final : public mox::DecoderInfo {
public:
    DecoderInfoImpl();
    DecoderInfoImpl(const DecoderInfoImpl& other);
    DecoderInfoImpl& operator=(const DecoderInfoImpl&) = delete;
    ~DecoderInfoImpl() override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;
    const wchar_t* getID(mox::Status* status) const override;
    const wchar_t* getName(mox::Status* status) const override;
    const wchar_t* getDescription(mox::Status* status) const override;
    double getMerit(mox::Status* status) const override;
    mox::ContentType getType(mox::Status* status) const override;
    const char* const* getIcons(std::size_t* count, mox::Status* status) const override;
    const wchar_t* getExtensions(mox::Status* status) const override;
    bool canHandleEmbeddedResources(mox::Status* status) const override;

    // The XML text itself; throws what its pieces throw.
    std::string writeXML() const;

    mox::ContentType type = mox::CT_UNDEFINED;
    std::wstring id;
    std::wstring name;
    std::wstring description;
    std::wstring extensions; // every extension followed by ";"
    double merit = 1000.0;
    PODStringVector<char> icons;
    bool embeddedResources = false;
};
