#include "core/moxx/extensions/OptionStatesImpl.h"

#include "moxx/StatusException.h"

namespace moxx {

OptionStates::OptionStates() = default;
OptionStates::~OptionStates() = default;

EncodeOptionsValidator::EncodeOptionsValidator() = default;
EncodeOptionsValidator::~EncodeOptionsValidator() = default;

} // namespace moxx

OptionStatesImpl::OptionStatesImpl(const wchar_t* const* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        states.emplace(keys[i], moxx::OptionStates::ENABLED);
    buildKeyList();
}

OptionStatesImpl::OptionStatesImpl(const OptionStatesImpl& other) : moxx::OptionStates(other), states(other.states) {
    buildKeyList();
}

OptionStatesImpl::~OptionStatesImpl() = default;

void OptionStatesImpl::buildKeyList() {
    keyList.clear();
    keyList.reserve(states.size());
    for (const auto& entry : states)
        keyList.push_back(&entry.first);
}

const std::vector<const std::wstring*>& OptionStatesImpl::getKeys() const {
    return keyList;
}

std::int32_t OptionStatesImpl::getState(const std::wstring& key) const {
    const auto it = states.find(key);
    if (it == states.end())
        throw moxx::StatusException(mox::STATUS_KEY_NOT_FOUND);
    return it->second;
}

void OptionStatesImpl::setState(const std::wstring& key, std::int32_t state) {
    const auto it = states.find(key);
    if (it == states.end())
        throw moxx::StatusException(mox::STATUS_KEY_NOT_FOUND);
    it->second = state;
}

const wchar_t* optionStateName(std::int32_t state) {
    switch (state) {
    case moxx::OptionStates::DISABLED: return L"DISABLED";
    case moxx::OptionStates::HIDDEN: return L"HIDDEN";
    default: return L"ENABLED";
    }
}
