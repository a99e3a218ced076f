#include "resources/LBCDecoder.h"

#include "resources/LBCImpl.h"
#include "rules/LBCLinker.h"

namespace rules {

void LBCDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache*,
                        const std::wstring&, const moxx::ResolveMap*, std::wstring&) {
    // Only a fully linked rule reaches the results; a failure frees the new content with it.
    std::shared_ptr<moxx::LBC> content(moxx::LBC::create());
    readAndLinkLBC(*static_cast<LBCImpl&>(*content).getLBC(), stream);
    results.push_back(content);
}

} // namespace rules
