/*
 * Paints the builtin images in memory, so that no image files are needed. The first request for
 * any of the three fixed images paints all of them into static blocks, and later requests return
 * pointers into those blocks. Painter does the drawing: text, borders and filled rectangles all
 * end in its bounds-checked pixel write. The checkerboard is separate: each call allocates a new
 * block that the caller owns.
 */
#include "resources/BuiltinAssetsImages.h"

#include "util/common/StaticInitGuard.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string_view>

namespace BuiltinAssets {

namespace {

struct Color {
    // The order matches the three bytes of a stored pixel.
    std::uint8_t r, g, b;
};

constexpr Color BLACK{0, 0, 0};
constexpr Color RED{255, 0, 0};
constexpr Color GREEN{0, 255, 0};
constexpr Color CYAN{0, 255, 255};
constexpr Color VIOLET{143, 0, 255};

// Glyph size in font cells; the painter multiplies it by the text scale and adds one blank cell
// between letters.
constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
constexpr int BORDER = 8;
constexpr int HALF = IMAGE_SIZE / 2;

// A 5 x 7 glyph, top row first, bit 4 the leftmost column.
struct Glyph {
    char c;
    std::array<std::uint8_t, GLYPH_HEIGHT> rows;
};

// Only the characters of the image labels.
constexpr Glyph FONT[] = {
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'e', {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110}},
    {'k', {0b10000, 0b10000, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010}},
    {'n', {0b00000, 0b00000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'o', {0b00000, 0b00000, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'r', {0b00000, 0b00000, 0b10110, 0b11001, 0b10000, 0b10000, 0b10000}},
    {'s', {0b00000, 0b00000, 0b01111, 0b10000, 0b01110, 0b00001, 0b11110}},
    {'t', {0b01000, 0b01000, 0b11100, 0b01000, 0b01000, 0b01001, 0b00110}},
    {'u', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b10011, 0b01101}},
    {'v', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'w', {0b00000, 0b00000, 0b10001, 0b10001, 0b10101, 0b10101, 0b01010}},
    {'x', {0b00000, 0b00000, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'=', {0b00000, 0b00000, 0b11111, 0b00000, 0b11111, 0b00000, 0b00000}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph& glyphOf(char c) {
    for (const Glyph& g : FONT)
        if (g.c == c)
            return g;
    // The last row is the blank, so a character without a glyph leaves a gap. A new glyph has to
    // be inserted before it.
    return FONT[std::size(FONT) - 1];
}

// Paints into one image block; y counts rows from the bottom, as the block stores them.
class Painter {
public:
    // Keeps only the pointer, so the block must outlive the painter and hold IMAGE_SIZE rows of
    // IMAGE_SIZE three-byte pixels.
    explicit Painter(std::uint8_t* block) : block(block) {}

    // Pixels outside the image are dropped, so shapes and text that stick out are clipped instead
    // of writing past the block.
    void set(int x, int y, Color c) {
        if (x < 0 || y < 0 || x >= int(IMAGE_SIZE) || y >= int(IMAGE_SIZE))
            return;
        std::uint8_t* p = block + (std::size_t(y) * IMAGE_SIZE + std::size_t(x)) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    // The upper bounds are exclusive: x from 0 to 2 covers columns 0 and 1. Equal or reversed
    // bounds paint nothing.
    void fill(int x0, int y0, int x1, int y1, Color c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, c);
    }

    static int textWidth(std::string_view text, int scale) {
        // Each letter takes 6 cells, but the gap after the last one is not counted: 7 letters at
        // scale 2 give (7 x 6 - 1) x 2 = 82 pixels. Empty text is handled apart because the
        // formula would turn negative.
        return text.empty() ? 0 : (int(text.size()) * (GLYPH_WIDTH + 1) - 1) * scale;
    }

    // The text with its upper-left corner at column left, row top (rows counted upwards).
    void text(std::string_view text, int left, int top, int scale) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Glyph& g = glyphOf(text[i]);
            const int x0 = left + int(i) * (GLYPH_WIDTH + 1) * scale;
            // Glyph rows run downwards while y counts upwards, so each row is subtracted from top.
            // With top 29 and scale 2, row 0 fills y 28 and 29 and row 6 fills y 16 and 17. Column
            // 0 tests bit 4.
            for (int row = 0; row < GLYPH_HEIGHT; ++row)
                for (int col = 0; col < GLYPH_WIDTH; ++col)
                    if (g.rows[row] & (1u << (GLYPH_WIDTH - 1 - col)))
                        fill(x0 + col * scale, top - (row + 1) * scale + 1, x0 + (col + 1) * scale,
                             top - row * scale + 1, BLACK);
        }
    }

    void centredText(std::string_view text, int top, int scale) {
        // The parameter hides the method of the same name, hence this->. Text wider than the image
        // gets a negative left edge and is clipped on both sides.
        this->text(text, (int(IMAGE_SIZE) - textWidth(text, scale)) / 2, top, scale);
    }

    // A frame BORDER pixels wide; each quarter of the image gets its own colour.
    void border(Color lowerLeft, Color lowerRight, Color upperRight, Color upperLeft) {
        const int n = IMAGE_SIZE;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Leaves the interior untouched, so a background painted earlier stays visible
                // inside the frame.
                if (x >= BORDER && x < n - BORDER && y >= BORDER && y < n - BORDER)
                    continue;
                // The colours change at the middle of each side, since both tests split the image
                // at HALF.
                const bool right = x >= HALF;
                const bool upper = y >= HALF;
                set(x, y, upper ? (right ? upperRight : upperLeft) : (right ? lowerRight : lowerLeft));
            }
    }

private:
    std::uint8_t* block;
};

struct Images {
    std::uint8_t unknownTexture[IMAGE_BYTES];
    std::uint8_t unknownAsset[IMAGE_BYTES];
    std::uint8_t uvTest[IMAGE_BYTES];
};

// Two lines of scale-4 letters around the middle.
void paintTwoLines(Painter& p, std::string_view first, std::string_view second) {
    constexpr int scale = 4;
    // The first line covers rows HALF + 8 to HALF + 35 and the second HALF - 36 to HALF - 9, which
    // leaves 16 free rows between them.
    p.centredText(first, HALF + 8 + GLYPH_HEIGHT * scale - 1, scale);
    p.centredText(second, HALF - 8 - 1, scale);
}

void paintUnknownTexture(std::uint8_t* block) {
    // Fills the background with white; it has to come first because it overwrites the whole block.
    std::memset(block, 255, IMAGE_BYTES);
    Painter p(block);
    p.border(RED, GREEN, CYAN, VIOLET);
    paintTwoLines(p, "Unknown", "Texture");
}

void paintUnknownAsset(std::uint8_t* block) {
    std::memset(block, 255, IMAGE_BYTES);
    Painter p(block);
    p.border(BLACK, BLACK, BLACK, BLACK);
    paintTwoLines(p, "Unknown", "Asset");
}

void paintUVTest(std::uint8_t* block) {
    std::memset(block, 255, IMAGE_BYTES);
    Painter p(block);
    p.border(RED, GREEN, CYAN, VIOLET);

    constexpr int scale = 2;
    constexpr int margin = BORDER + 8;
    const int labelWidth = Painter::textWidth("u=0 v=0", scale);
    // Text is placed by its top row: 16 + 14 - 1 = 29 makes the lower labels cover rows 16 to 29,
    // clear of the 8 pixel border.
    const int bottomTop = margin + GLYPH_HEIGHT * scale - 1;
    const int topTop = int(IMAGE_SIZE) - margin - 1;
    // Both right-hand labels have as many characters as the measured one, so one width aligns them
    // at the right margin.
    const int rightLeft = int(IMAGE_SIZE) - margin - labelWidth;
    p.text("u=0 v=0", margin, bottomTop, scale);
    p.text("u=1 v=0", rightLeft, bottomTop, scale);
    p.text("u=0 v=1", margin, topTop, scale);
    p.text("u=1 v=1", rightLeft, topTop, scale);

    // The centre cross: towards +u red, +v green, -u cyan, -v violet.
    constexpr int arm = 48;
    constexpr int half = 3;
    // The arms begin 3 pixels from the centre and end at 48, so each is 45 long and 6 thick, and a
    // 6 x 6 square in the middle stays white.
    p.fill(HALF + half, HALF - half, HALF + arm, HALF + half, RED);
    p.fill(HALF - half, HALF + half, HALF + half, HALF + arm, GREEN);
    p.fill(HALF - arm, HALF - half, HALF - half, HALF + half, CYAN);
    p.fill(HALF - half, HALF - arm, HALF + half, HALF - half, VIOLET);
}

const Images& images() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const Images* const built = [] {
        // Static storage keeps the returned pointers valid for the rest of the process and keeps
        // the large blocks off the stack.
        static Images blocks;
        paintUnknownTexture(blocks.unknownTexture);
        paintUnknownAsset(blocks.unknownAsset);
        paintUVTest(blocks.uvTest);
        return &blocks;
    }();
    return *built;
}

} // namespace

const std::uint8_t* unknownTexturePixels() {
    return images().unknownTexture;
}

const std::uint8_t* unknownAssetPixels() {
    return images().unknownAsset;
}

const std::uint8_t* uvTestPixels() {
    return images().uvTest;
}

std::unique_ptr<std::uint8_t[]> makeCheckerboard(std::uint32_t width, std::uint32_t height,
                                                 moxx::Texture::PixelFormat format) {
    // Rows are packed without padding, so the block takes width x height x b bytes and out can
    // simply advance by b per pixel.
    const std::size_t b = moxx::Texture::getBytesPerPixel(format);
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[std::size_t(width) * height * b]);
    std::uint8_t* out = block.get();
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Cells are 8 x 8 pixels, starting with 0 at the origin: x = 8, y = 0 gives (1 + 0) %
            // 2 = 1 and so 255, while x = 8, y = 8 gives 2 % 2 = 0 and so 0.
            const std::uint8_t value = ((x / 8 + y / 8) % 2 == 0) ? 0 : 255;
            // Every byte of the pixel gets the same value, whatever channels the format has.
            std::memset(out, value, b);
            out += b;
        }
    return block;
}

} // namespace BuiltinAssets
