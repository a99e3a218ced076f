#pragma once

#include "CodecsTestCommon.h"
#include "Registration.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Log.h"
#include "mox/Object.h"
#include "moxx/ExtensionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace codecstest {

// The started core, without plug-ins, that a test runs over, at the log level the test asks for
// while it lives. The test program decides how it is started: mox_codecs_unit_tests starts one
// core for all its tests, with the factories of the static codecs library added (SharedCore.cpp);
// mox_codecs_own_core_tests starts one for each test, with none of them (OwnCore.cpp).
class Library {
public:
    explicit Library(mox::LogLevel level = mox::LOG_INFO);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Null when the core did not start.
    const mox::Object* handle() const;

private:
    struct Started;
    std::unique_ptr<Started> started;
};

// The core with the factories of the static codecs library added, as the plug-in would add them.
class StartedCodecs {
public:
    StartedCodecs();
    Library library;
};

// The identifiers of the registered encoders (or decoders), in identifier order.
inline std::vector<std::wstring> registeredIds(bool encoders) {
    std::vector<std::wstring> out;
    if (encoders)
        moxx::ExtensionManager::instance()->listEncoderIds(out);
    else
        moxx::ExtensionManager::instance()->listDecoderIds(out);
    return out;
}

inline bool listed(const std::vector<std::wstring>& list, const std::wstring& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// An encoder's validated options and option states for the options that set makes.
struct ValidatedOptions {
    MapPtr options;
    MapPtr states;
};

inline ValidatedOptions validateOptions(const wchar_t* id, const std::function<void(mox::AttributeMapBuilder&)>& set) {
    BuilderPtr builder(mox::AttributeMapBuilder::create());
    if (set)
        set(*builder);
    const MapPtr requested(builder->createAttributeMap());
    const mox::EncoderInfo* info = mox::createEncoderInfo(id);
    const mox::AttributeMap* options = nullptr;
    const mox::AttributeMap* states = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(requested.get(), &options, &states), mox::STATUS_OK);
    info->destroy();
    return {MapPtr(options), MapPtr(states)};
}

// A string value of the map, "(none)" when there is none.
inline std::wstring optionText(const MapPtr& map, const wchar_t* key) {
    const wchar_t* value = map->getString(key);
    return value != nullptr ? value : L"(none)";
}

// A validator table's case: the options it sets, then the texts and option states it expects.
struct ValidationCase {
    const char* name;
    std::function<void(mox::AttributeMapBuilder&)> set;
    std::vector<std::pair<const wchar_t*, std::wstring>> texts;
    std::vector<std::pair<const wchar_t*, std::wstring>> states;
};

// Runs a validator table: each case's options through the encoder's validator, then its expected
// texts, bools (where the table has them) and option states.
template <typename Case> void expectValidated(const wchar_t* encoderId, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const ValidatedOptions v = validateOptions(encoderId, c.set);
        for (const auto& [key, value] : c.texts)
            EXPECT_EQ(optionText(v.options, key), value) << c.name << " " << narrow(key);
        if constexpr (requires { c.bools; }) {
            for (const auto& [key, value] : c.bools)
                EXPECT_EQ(v.options->getBool(key), value) << c.name << " " << narrow(key);
        }
        for (const auto& [key, value] : c.states)
            EXPECT_EQ(optionText(v.states, key), value) << c.name << " " << narrow(key);
    }
}

} // namespace codecstest
