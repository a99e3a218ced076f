#pragma once

#include "moxx/OptionStates.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The option states of an encoder description: one state per option key, in key order. The key
// list is built when the object is made, so descriptions that share one object can be read from
// several threads.
class OptionStatesImpl final : public moxx::OptionStates {
public:
    // Every key ENABLED; a key given twice is held once.
    OptionStatesImpl(const wchar_t* const* keys, std::size_t count);
    // Same keys and states; the key list points at the copy's own keys.
    OptionStatesImpl(const OptionStatesImpl& other);
    OptionStatesImpl& operator=(const OptionStatesImpl&) = delete;
    ~OptionStatesImpl() override;

    const std::vector<const std::wstring*>& getKeys() const override;
    std::int32_t getState(const std::wstring& key) const override;
    void setState(const std::wstring& key, std::int32_t state) override;

private:
    void buildKeyList();

    std::map<std::wstring, std::int32_t> states;
    std::vector<const std::wstring*> keyList;
};

// "ENABLED" for 0 and for every value without a name of its own, "DISABLED" for 1, "HIDDEN" for
// 2.
const wchar_t* optionStateName(std::int32_t state);
