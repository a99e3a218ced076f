// A compiled rule file run as a host runs it: mox::generate on a small footprint with the core's
// error and print encoders, so the bytecode check, the machine and the builtins see the rule.
#include "FuzzSupport.h"

#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "mox/Resources.h"
#include "mox/RuleFileInfo.h"

#include <string>

namespace {

const wchar_t* const ENCODERS[] = {L"com.vorn.mox.core.LumoErrorEncoder", L"com.vorn.mox.core.LumoPrintEncoder"};

// The rule the file marks as start rule, else its first rule without parameters.
std::wstring startRule(const mox::RuleFileInfo& info) {
    std::wstring fallback;
    for (std::size_t i = 0; i < info.getRuleCount(); ++i) {
        const mox::RuleFileInfo::Entry* rule = info.getRule(i);
        if (rule->getParameterCount() != 0)
            continue;
        for (std::size_t a = 0; a < rule->getAnnotationCount(); ++a)
            if (std::wstring(rule->getAnnotation(a)->getName()) == L"$StartRule")
                return rule->getName();
        if (fallback.empty())
            fallback = rule->getName();
    }
    return fallback;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startLibrary();
    const std::wstring uri = fuzz::memoryURI(data, size, L".lbc");
    const fuzz::Owned<const mox::RuleFileInfo> info(mox::createRuleFileInfo(uri.c_str(), nullptr, nullptr));
    if (!info)
        return 0;
    const std::wstring start = startRule(*info);
    if (start.empty())
        return 0;

    fuzz::Owned<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mapBuilder->addEntry(L"rule.lbc", uri.c_str(), 0);
    const fuzz::Owned<const mox::ResolveMap> map(mapBuilder->createResolveMap());
    fuzz::Owned<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    const fuzz::Owned<const mox::AttributeMap> none(attributes->createAttributeMap());

    // A 10 x 10 lot with a notch: concave, so the component split meets reflex corners.
    const double coords[] = {0, 0, 0, 10, 0, 0, 10, 0, 10, 6, 0, 10, 6, 0, 4, 4, 0, 4, 4, 0, 10, 0, 0, 10};
    const std::uint32_t indices[] = {0, 7, 6, 5, 4, 3, 2, 1};
    const std::uint32_t faceCounts[] = {8};
    fuzz::Owned<mox::InitialShapeBuilder> shapeBuilder(mox::InitialShapeBuilder::create());
    shapeBuilder->setGeometry(coords, 24, indices, 8, faceCounts, 1, nullptr, 0);
    shapeBuilder->setAttributes(L"rule.lbc", start.c_str(), 7, L"lot", none.get(), map.get());
    const fuzz::Owned<const mox::InitialShape> shape(shapeBuilder->createInitialShapeAndReset());
    if (!shape)
        return 0;

    const mox::AttributeMap* encoderOptions[2] = {};
    fuzz::Owned<const mox::AttributeMap> validated[2];
    for (int e = 0; e < 2; ++e) {
        const fuzz::Owned<const mox::EncoderInfo> encoder(mox::createEncoderInfo(ENCODERS[e]));
        if (!encoder || encoder->createValidatedOptionsAndStates(none.get(), &validated[e].object) != mox::STATUS_OK)
            __builtin_trap(); // the core's own encoders are always there
        encoderOptions[e] = validated[e].get();
    }
    fuzz::Owned<mox::MemoryOutputCallbacks> output(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L"errors.txt"));
    const mox::InitialShape* shapes[] = {shape.get()};
    mox::generate(shapes, 1, nullptr, ENCODERS, 2, encoderOptions, output.get(), nullptr, nullptr, nullptr);
    return 0;
}
