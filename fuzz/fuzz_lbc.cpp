// A compiled rule file as a host hands it over: read, checked and linked by
// mox::createRuleFileInfo, its attributes, rules and annotations walked.
#include "FuzzSupport.h"

#include "mox/Resources.h"
#include "mox/RuleFileInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startLibrary();
    mox::Status status = mox::STATUS_OK;
    // No cache: an input at the address of an earlier one must be read again.
    const fuzz::Owned<const mox::RuleFileInfo> info(
        mox::createRuleFileInfo(fuzz::memoryURI(data, size, L".lbc").c_str(), nullptr, &status));
    if (!info)
        return 0;
    for (std::size_t i = 0; i < info->getRuleCount(); ++i) {
        const mox::RuleFileInfo::Entry* rule = info->getRule(i);
        for (std::size_t p = 0; p < rule->getParameterCount(); ++p)
            (void)rule->getParameter(p)->getName();
        for (std::size_t a = 0; a < rule->getAnnotationCount(); ++a)
            (void)rule->getAnnotation(a)->getArgumentCount();
    }
    for (std::size_t i = 0; i < info->getAttributeCount(); ++i)
        (void)info->getAttribute(i)->getName();
    return 0;
}
