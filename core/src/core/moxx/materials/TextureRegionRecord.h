#pragma once

#include <cstdint>
#include <vector>

// The texture regions of one UV set of one core mesh: four values per region (its rectangle in
// UV space), region 0 first, and the region of every core face.
struct TextureRegionRecord {
    std::vector<double> regionCoords;
    std::vector<std::uint32_t> faceRegions;
};
// One record per UV set of one core mesh; may be empty.
using TextureRegionRecords = std::vector<TextureRegionRecord>;
