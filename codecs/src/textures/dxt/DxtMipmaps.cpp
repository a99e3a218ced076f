/*
 * Builds the mipmap chain of a BGRA image down to 1x1 while keeping the share of texels that pass
 * an alpha test. Each level is box-filtered from the one before it, then its alpha is scaled until
 * its coverage is as near as possible to that of level 0. The functions share no state, and pixel
 * buffers are expected to hold width * height * 4 bytes.
 */
#include "textures/dxt/DxtMipmaps.h"

#include <algorithm>
#include <cmath>

namespace textures::dxt {

namespace {

// The weights of source samples [first, first + weights.size()) in destination sample d when n
// source samples shrink to m: each destination sample covers n / m source samples.
struct Span {
    int first;
    std::vector<double> weights;
};

// Needs m >= 1. For n = 5 and m = 2 the step is 2.5: sample 0 takes sources 0 to 2 with weights
// 0.4, 0.4, 0.2, and sample 1 takes sources 2 to 4 with 0.2, 0.4, 0.4. Each set sums to 1, so
// brightness is kept.
std::vector<Span> boxSpans(int n, int m) {
    std::vector<Span> spans(m);
    const double step = static_cast<double>(n) / m;
    for (int d = 0; d < m; ++d) {
        const double lo = d * step;
        const double hi = lo + step;
        Span& span = spans[d];
        span.first = static_cast<int>(std::floor(lo));
        // The test against n keeps a rounding error in hi from reaching past the last source
        // sample.
        for (int s = span.first; s < n && s < hi; ++s)
            span.weights.push_back((std::min<double>(s + 1, hi) - std::max<double>(s, lo)) / step);
    }
    return spans;
}

std::vector<std::uint8_t> scaledAlpha(const std::vector<std::uint8_t>& bgra, double scale) {
    std::vector<std::uint8_t> out = bgra;
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = static_cast<std::uint8_t>(std::min(255.0, std::round(bgra[i] * scale)));
    return out;
}

// Measures what scaledAlpha would produce without building the copy. Both must round and cap
// alike, or the search would choose a factor by the wrong coverage. Alpha 64 at factor 2 gives 128
// and counts, 63 gives 126 and does not.
double scaledCoverage(const std::vector<std::uint8_t>& bgra, double scale) {
    const std::size_t texels = bgra.size() / 4;
    std::size_t covered = 0;
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        covered += std::min(255.0, std::round(bgra[i] * scale)) / 255.0 > 0.5;
    return texels == 0 ? 0.0 : static_cast<double>(covered) / texels;
}

} // namespace

// Halving rounds down as in nextMipmap: 300 passes through 150, 75, 37, 18, 9, 4 and 2 to 1, which
// makes 9 levels.
int mipmapCount(int width, int height) {
    int count = 1;
    for (int size = std::max(width, height); size > 1; size /= 2)
        ++count;
    return count;
}

// The limit falls between 127 (0.498, not covered) and 128 (0.502, covered).
double alphaCoverage(const std::vector<std::uint8_t>& bgra) {
    const std::size_t texels = bgra.size() / 4;
    if (texels == 0)
        return 0.0;
    std::size_t covered = 0;
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        covered += bgra[i] / 255.0 > 0.5;
    return static_cast<double>(covered) / texels;
}

MipLevel nextMipmap(const MipLevel& level) {
    // The shorter side stops at 1 while the longer one goes on halving: 8x1 becomes 4x1.
    MipLevel next{std::max(1, level.width / 2), std::max(1, level.height / 2), {}};
    const auto columns = boxSpans(level.width, next.width);
    const auto rows = boxSpans(level.height, next.height);
    next.bgra.resize(static_cast<std::size_t>(next.width) * next.height * 4);
    for (int y = 0; y < next.height; ++y)
        for (int x = 0; x < next.width; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0.0;
                for (std::size_t j = 0; j < rows[y].weights.size(); ++j)
                    for (std::size_t i = 0; i < columns[x].weights.size(); ++i) {
                        const std::size_t sx = static_cast<std::size_t>(columns[x].first) + i;
                        const std::size_t sy = static_cast<std::size_t>(rows[y].first) + j;
                        sum += rows[y].weights[j] * columns[x].weights[i] *
                               level.bgra[(sy * static_cast<std::size_t>(level.width) + sx) * 4 + c];
                    }
                // Rounded before the cast, which would otherwise cut a sum of 254.9999 down to
                // 254.
                next.bgra[(static_cast<std::size_t>(y) * next.width + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::clamp(std::round(sum), 0.0, 255.0));
            }
    return next;
}

void scaleAlphaToCoverage(MipLevel& level, double coverage) {
    // Coverage grows with the factor; bisection finds the factor closest to the target.
    double lo = 0.0, hi = 256.0;
    // Factor 1 is the starting candidate, so a level that no tried factor improves keeps its alpha
    // untouched; an opaque image is such a case.
    double best = 1.0;
    double bestError = std::fabs(alphaCoverage(level.bgra) - coverage);
    // 24 halvings narrow the range of 256 to about 0.000015. Coverage moves in steps of one texel,
    // so the target may stay out of reach: a 1x1 level can only have 0 or 1.
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        const double reached = scaledCoverage(level.bgra, mid);
        const double error = std::fabs(reached - coverage);
        if (error < bestError) {
            best = mid;
            bestError = error;
        }
        if (reached < coverage)
            lo = mid;
        else
            hi = mid;
    }
    if (best != 1.0)
        level.bgra = scaledAlpha(level.bgra, best);
}

std::vector<MipLevel> buildMipmapChain(MipLevel base) {
    const int count = mipmapCount(base.width, base.height);
    // Taken before the base is moved into the chain. It remains the target for all levels, so
    // deviations do not add up from level to level.
    const double coverage = alphaCoverage(base.bgra);
    std::vector<MipLevel> chain;
    chain.reserve(static_cast<std::size_t>(count));
    chain.push_back(std::move(base));
    for (int i = 1; i < count; ++i) {
        MipLevel next = nextMipmap(chain.back());
        scaleAlphaToCoverage(next, coverage);
        chain.push_back(std::move(next));
    }
    return chain;
}

} // namespace textures::dxt
