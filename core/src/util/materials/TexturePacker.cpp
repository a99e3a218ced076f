/*
 * Implements two packing strategies: one sorts rectangles and shares pages between them, the other
 * gives each rectangle its own page. For the first, adjustSizes has to run before pack, which uses
 * the request sizes as they are.
 */
#include "util/materials/TexturePacker.h"

namespace util {

void TexturePackerI3s::adjustSizes(std::vector<PackRequest>& requests) const {
    for (PackRequest& r : requests) {
        // Sizes only grow: 300 becomes 512, while 256 stays 256.
        r.width = roundUpToPowerOfTwo(r.width);
        r.height = roundUpToPowerOfTwo(r.height);
    }
}

void TexturePackerI3s::pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackRequest>& requests,
                            std::vector<PackedPage>& pages, std::vector<PagePlacement>& placements) const {
    std::vector<PlacementItem> items;
    items.reserve(requests.size());
    // Each item carries its request index, so placements can be returned in request order after
    // the sort.
    for (std::size_t i = 0; i < requests.size(); ++i)
        items.push_back(makePlacementItem(i, requests[i].width, requests[i].height, requests[i].key));
    sortForPlacement(items);
    std::vector<PlacementPage> placedPages;
    // Page limits are rounded down to stay within the maximum: 3000 becomes 2048.
    placeOnPages(largestPowerOfTwoNotAbove(maxWidth), largestPowerOfTwoNotAbove(maxHeight), items, requests.size(),
                 placedPages, placements);
    pages.clear();
    for (const PlacementPage& page : placedPages)
        pages.push_back({page.width, page.height, page.key});
}

void IdentityTexturePacker::pack(std::uint32_t, std::uint32_t, const std::vector<PackRequest>& requests,
                                 std::vector<PackedPage>& pages, std::vector<PagePlacement>& placements) const {
    pages.clear();
    placements.clear();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        pages.push_back({requests[i].width, requests[i].height, requests[i].key});
        // Page i belongs to request i, so the loop index serves as the page number.
        placements.push_back({static_cast<std::int32_t>(i), 0, requests[i].width, 0, requests[i].height});
    }
}

} // namespace util
