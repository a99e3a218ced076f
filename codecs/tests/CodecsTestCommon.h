#pragma once

// Shared helpers of the codec tests: output callbacks in memory, resolve maps, rule files and
// encoder options. How a program starts the core is its own (CodecsTestSupport.h, UnitSupport.h).

#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Init.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace codecstest {

using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

inline bool logged(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

inline bool loggedStart(const testsupport::CapturingLogHandler& log, const std::wstring& start) {
    for (const auto& m : log.messages())
        if (m.rfind(start, 0) == 0)
            return true;
    return false;
}

inline std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text)
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// A resolve map of (key, URI) entries.
struct DestroyMap {
    void operator()(const mox::ResolveMap* m) const {
        if (m != nullptr)
            m->destroy();
    }
};
using ResolveMapPtr = std::unique_ptr<const moxx::ResolveMap, DestroyMap>;

inline ResolveMapPtr makeResolveMap(const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
    mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
    for (const auto& [key, uri] : entries)
        builder->addEntry(key.c_str(), uri.c_str(), 1);
    const mox::ResolveMap* map = builder->createResolveMap();
    builder->destroy();
    return ResolveMapPtr(dynamic_cast<const moxx::ResolveMap*>(map));
}

// A "memory" URI over the bytes of the text, which must stay alive.
inline std::wstring memoryURI(const std::string& bytes, const std::wstring& extension) {
    return moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), extension)
        ->getWideString();
}

// A rule file with an attribute initialiser without body, the never-run rule Zero at index 0
// (a successor of rule 0 is dropped) and the start rule Lot with the given code.
inline std::string ruleFile(const std::string& lotCode) {
    return "class T\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\npool rule:Zero()V\n"
           "method Zero ()V\n  is-rule\n  code\n    return\n  end\nend\n"
           "method Lot ()V\n  is-rule\n  code\n" +
           lotCode + "    return\n  end\nend\n";
}

// A start rule that does nothing: the footprint is the one leaf.
inline const std::string FOOTPRINT_RULES = ruleFile("");

// The footprint extruded by 2: a closed box.
inline const std::string BOX_RULES = ruleFile("    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n");

// An encoder's validated options for the options that set makes; null (and a failure) when the
// encoder is not registered.
inline MapPtr validatedOptions(const wchar_t* encoderId, const std::function<void(mox::AttributeMapBuilder&)>& set) {
    BuilderPtr requested(mox::AttributeMapBuilder::create());
    if (set)
        set(*requested);
    const MapPtr requestedMap(requested->createAttributeMap());
    const mox::EncoderInfo* info = mox::createEncoderInfo(encoderId);
    if (info == nullptr) {
        ADD_FAILURE() << "the encoder is not registered";
        return MapPtr();
    }
    const mox::AttributeMap* validated = nullptr;
    info->createValidatedOptionsAndStates(requestedMap.get(), &validated);
    info->destroy();
    return MapPtr(validated);
}

// An encoder's options as a host makes them: set, validated, then set once more over the
// result, so that keys the description does not declare ("errorFallback") reach the encoder too.
inline MapPtr hostOptions(const wchar_t* encoderId, const std::function<void(mox::AttributeMapBuilder&)>& set) {
    const MapPtr validated = validatedOptions(encoderId, set);
    if (validated.get() == nullptr)
        return MapPtr();
    BuilderPtr final(mox::AttributeMapBuilder::createFromAttributeMap(validated.get()));
    if (set)
        set(*final);
    return MapPtr(final->createAttributeMap());
}

// The blocks of memory output callbacks as text, with their names.
struct Block {
    std::wstring name;
    std::string bytes;
};

inline std::vector<Block> blocksOf(const mox::MemoryOutputCallbacks& callbacks) {
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < callbacks.getNumBlocks(); ++i) {
        std::size_t size = 0;
        const std::uint8_t* data = callbacks.getBlock(i, &size);
        const wchar_t* name = callbacks.getBlockName(i);
        blocks.push_back({name != nullptr ? name : L"", std::string(reinterpret_cast<const char*>(data), size)});
    }
    return blocks;
}

} // namespace codecstest
