/*
 * Tests how multipatch records are read from and written to their binary layout. Many tests
 * describe a record in a RecordLayout, turn it into bytes with recordBytes and pass those to
 * readRecord or readError, then look at the parsed blocks or the error text. Two kinds of damage
 * are told apart: a bad count or an excess of data makes the reader throw, while a bad block or
 * property is logged and skipped so that the rest of the record survives. Writing is checked
 * against sizes worked out by hand and against the separate layout writer, over random records
 * from a fixed seed.
 */
#include "unit/ShapeBufferSupport.h"
#include "unit/UnitSupport.h"

#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "shapebuffer/MultiPatchRecord.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using namespace sbtest;
using namespace codecstest;
namespace mpr = common::mpr;

// The stream is gone when this returns, so the record must hold its own copy of what the tests
// look at afterwards.
mpr::MultiPatchRecord readRecord(const std::string& bytes) {
    std::istringstream in(bytes);
    return mpr::MultiPatchRecord(in);
}

// An empty string means the record was read. Only std::runtime_error counts as a refusal; another
// exception type escapes and fails the test.
std::string readError(const std::string& bytes) {
    try {
        readRecord(bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Both indexes are checked by at(), but a skipped block is a null pointer, so this may be called
// only for blocks that were read.
const mpr::MaterialProperty& property(const mpr::MultiPatchRecord& r, std::size_t block, std::size_t index) {
    return *r.blocks.at(block)->properties.at(index);
}

// Casting to a reference throws std::bad_cast when the property has another type, so a wrong type
// fails the test and is not read as something else.
template <typename T> const T& as(const mpr::MaterialProperty& p) {
    return dynamic_cast<const T&>(p);
}

// One triangle part of three points.
RecordLayout triangle() {
    // The part starts at point 0, and the points have Z values 1, 2 and 3. Sections left empty
    // here are written by recordBytes as a count of 0.
    RecordLayout s;
    s.parts = {0};
    s.partDesc = {6};
    s.points = {{{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}};
    return s;
}

TEST(ShapeBufferRecordTest, OptionalSectionsFollowTheTypeWord) {
    // Without bit 31: no Z range or Z values, numMs right after the points; the IDs after it
    // land where they belong.
    Bytes noZ;
    noZ.u32(54);
    for (int i = 0; i < 4; ++i)
        noZ.f64(0);
    // One part and two points, then the part's start 0 and its description 2, then the points (1,
    // 2) and (3, 4).
    noZ.i32(1).i32(2).i32(0).i32(2).f64(1).f64(2).f64(3).f64(4);
    // In order: numMs 0, one ID, the ID 77, then zero normals, texture coordinates and materials.
    // If the reader expected Z values here, 77 would be taken for something else.
    noZ.i32(0).i32(1).i32(77).i32(0).i32(0).i32(0);
    const auto flat = readRecord(noZ.data);
    EXPECT_TRUE(flat.pointsZ.empty());
    EXPECT_EQ(flat.IDs, std::vector<std::int32_t>{77});
    EXPECT_EQ(flat.points, (std::vector<double>{1, 2, 3, 4}));

    // Base type 32 with bit 30: no numMs word, N M values; the record ends after them.
    Bytes withM;
    withM.u32(0xC0000020u);
    for (int i = 0; i < 4; ++i)
        withM.f64(0);
    withM.i32(1).i32(2).i32(0).i32(0).f64(1).f64(2).f64(3).f64(4);
    // The Z range 5 to 6 comes before the two Z values, and the M range 7 to 8 before the two M
    // values in the same way.
    withM.f64(5).f64(6).f64(5).f64(6);
    withM.f64(7).f64(8).f64(7).f64(8);
    const auto measured = readRecord(withM.data);
    // No count was in the data, so the 2 comes from the number of points.
    EXPECT_EQ(measured.numMs, 2);
    EXPECT_EQ(measured.Ms, (std::vector<double>{7, 8}));
    EXPECT_EQ(measured.pointsZ, (std::vector<double>{5, 6}));
}

TEST(ShapeBufferRecordTest, WrittenLayoutOfMaterialsAndTheDataSizeWord) {
    // K = 0: the record ends with the numMaterials word 0.
    mpr::MultiPatchRecord plain(1, 3, 3, 0, 2, 0, 3);
    std::vector<std::uint8_t> bytes(plain.getByteSize());
    ASSERT_EQ(plain.write(bytes, 0), bytes.size());
    // 64 is the type word, box, two counts, Z range and numMs (4 + 32 + 8 + 16 + 4). Then come 8
    // for the part, 24 for each point with its Z, 8 for the ID and normal counts, 12 for each
    // normal, and the last two counts: 196 bytes in all.
    EXPECT_EQ(bytes.size(), 64u + 8 + 24 * 3 + 8 + 12 * 3 + 4 + 4);
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), std::string(4, '\0'));

    // One texture property: offsets count the materialDataSize word that precedes the blocks.
    mpr::MultiPatchRecord textured(1, 3, 3, 0, 2, 1, 3);
    auto block = std::make_unique<mpr::MaterialBlock>();
    block->properties.push_back(std::make_unique<mpr::MaterialPropertyColor>());
    auto texture = std::make_unique<mpr::MaterialPropertyTexture>();
    texture->bpp = 3;
    texture->tcType = 3;
    texture->size = 5;
    texture->data = std::shared_ptr<const std::uint8_t[]>(new std::uint8_t[5]{1, 2, 3, 4, 5});
    block->properties.push_back(std::move(texture));
    // The block starts after the 4-byte size word and ends 4 colour bytes and 14 + 5 texture bytes
    // later, at 27. The caller fills in these offsets; they have to agree with the block's
    // contents.
    textured.materials = {4, 4 + 4 + 19};
    textured.blocks[0] = std::move(block);
    bytes.assign(textured.getByteSize(), 0);
    ASSERT_EQ(textured.write(bytes, 0), bytes.size());
    // Counted back from the end: 23 block bytes, the 4-byte size word and the two 4-byte offsets.
    const std::size_t offsets = bytes.size() - 23 - 4 - 8;
    std::int32_t first = 0, last = 0, dataSize = 0;
    std::memcpy(&first, bytes.data() + offsets, 4);
    std::memcpy(&last, bytes.data() + offsets + 4, 4);
    std::memcpy(&dataSize, bytes.data() + offsets + 8, 4);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(dataSize, last - 4);
    EXPECT_EQ(dataSize, 23);

    // Read back: the same block, the texture's data position after its 14 header bytes.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    const mpr::MultiPatchRecord back(in);
    ASSERT_EQ(back.blocks.size(), 1u);
    const auto& t = as<mpr::MaterialPropertyTexture>(property(back, 0, 1));
    // Past the two offsets and the size word (12), the colour (4) and the texture's header (14).
    // The position counts from the start of the stream, which is what a byte range into the file
    // needs.
    EXPECT_EQ(t.dataOffset, offsets + 12 + 4 + 14);
    EXPECT_EQ(std::vector<std::uint8_t>(t.data.get(), t.data.get() + t.size),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

TEST(ShapeBufferRecordTest, BlockReadingStopsAtElevenPropertiesOrAnUnknownCode) {
    StartedCodecs codecs;
    testsupport::CapturingLogHandler log;
    RecordLayout s = triangle();
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += byteProperty(4, static_cast<std::uint8_t>(i));
    // The second block opens with the unknown code 7. Its length cannot be known, so the valid
    // colour behind it cannot be found and is dropped too.
    s.blocks = {twelve, byteProperty(7, 0) + colorProperty(1, 2, 3)};
    const auto r = readRecord(recordBytes(s));
    EXPECT_EQ(r.blocks.at(0)->properties.size(), 11u);
    EXPECT_TRUE(r.blocks.at(1)->properties.empty());
    // Exactly one message is expected, from the unknown code; stopping after eleven properties
    // logs nothing.
    const auto messages = log.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         L"detected unknown material property type, ignoring remainder of material block"),
              1);
}

TEST(ShapeBufferRecordTest, TexturePayloadsByDataKind) {
    StartedCodecs codecs;
    testsupport::CapturingLogHandler log;
    RecordLayout s = triangle();
    // JPEG with alpha: the last 4 of the declared 10 bytes are the alpha offset.
    const std::string jpga = Bytes().raw("ABCDEF").u32(4).data;
    // tcType 0 declares 3 bytes that are skipped; the shininess after them is read.
    s.blocks = {textureProperty(4, 2, 2, 3, jpga) + textureProperty(3, 1, 1, 0, "xyz") + byteProperty(4, 50)};
    const auto r = readRecord(recordBytes(s));
    ASSERT_EQ(r.blocks.at(0)->properties.size(), 3u);
    const auto& alpha = as<mpr::MaterialPropertyTexture>(property(r, 0, 0));
    EXPECT_EQ(alpha.size, 6u);
    EXPECT_EQ(alpha.alphaOffset, 4u);
    EXPECT_EQ(alpha.getByteSize(), 10u + 10u);
    EXPECT_EQ(std::string(alpha.data.get(), alpha.data.get() + alpha.size), "ABCDEF");
    const auto& none = as<mpr::MaterialPropertyTexture>(property(r, 0, 1));
    EXPECT_EQ(none.alphaOffset, 0u);
    // The next payload starts after the 10 declared bytes of this one, alpha word included, and
    // another 14-byte header.
    EXPECT_EQ(none.dataOffset, alpha.dataOffset + 10 + 14);
    // Reading 50 here proves that exactly the three declared bytes were skipped.
    EXPECT_EQ(as<mpr::MaterialPropertyShininess>(property(r, 0, 2)).value, 50);
    EXPECT_TRUE(log.messages().empty());
}

TEST(ShapeBufferRecordTest, MalformedTexturePropertiesEndTheirBlock) {
    StartedCodecs codecs;
    struct Row {
        const char* what;
        std::string block;
    };
    // Each row puts a good colour before the bad texture. The sizes 200 and 99 exceed what the
    // block holds, and the two bytes of the middle row are fewer than the four of an alpha word.
    const Row rows[] = {
        {"size beyond the block", colorProperty(1, 2, 3) + textureProperty(3, 1, 1, 3, "ab", 200) + "zz"},
        {"alpha word without room", colorProperty(1, 2, 3) + textureProperty(4, 1, 1, 3, "ab")},
        {"skipped bytes beyond the block", colorProperty(1, 2, 3) + textureProperty(3, 1, 1, 9, "ab", 99)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Created anew for each row, so a message from an earlier row cannot stand in for a
        // missing one.
        testsupport::CapturingLogHandler log;
        RecordLayout s = triangle();
        s.blocks = {row.block, colorProperty(9, 9, 9)};
        const auto r = readRecord(recordBytes(s));
        // The colour read before the damage is kept, and the next block is read as usual because
        // its start comes from the offset table.
        EXPECT_EQ(r.blocks.at(0)->properties.size(), 1u);
        EXPECT_EQ(as<mpr::MaterialPropertyColor>(property(r, 1, 0)).rgb[0], 9);
        EXPECT_TRUE(logged(log, L"detected malformed texture property, ignoring remainder of material block"));
    }
}

TEST(ShapeBufferRecordTest, InvalidBlockOffsetsGiveEmptyBlocks) {
    StartedCodecs codecs;
    testsupport::CapturingLogHandler log;
    RecordLayout s = triangle();
    s.blocks = {colorProperty(1, 1, 1), colorProperty(2, 2, 2), colorProperty(3, 3, 3), colorProperty(4, 4, 4),
                colorProperty(5, 5, 5)};
    // Block 0 is the second colour; then empty, backwards, past the data, negative.
    s.offsets = {4, 8, 8, 4, 4000, -4};
    // Block i runs from offset i to offset i + 1, within 20 bytes of colours. A skipped block
    // keeps its place as a null pointer, so the numbers of the other blocks do not shift.
    const auto r = readRecord(recordBytes(s));
    ASSERT_EQ(r.blocks.size(), 5u);
    ASSERT_NE(r.blocks[0], nullptr);
    EXPECT_EQ(as<mpr::MaterialPropertyColor>(property(r, 0, 0)).rgb[0], 2);
    for (int i : {1, 2, 3, 4}) {
        EXPECT_EQ(r.blocks[static_cast<std::size_t>(i)], nullptr);
        EXPECT_TRUE(
            logged(log, L"Skipping invalid material block " + std::to_wstring(i) + L" from 5 in shape buffer."));
    }
}

TEST(ShapeBufferRecordTest, CountsAreCheckedAgainstTheDataBeforeAllocating) {
    // Overwrites one count in an otherwise valid record, so the error can only come from that
    // count.
    const auto withCount = [](std::size_t at, std::int32_t value) {
        std::string bytes = recordBytes(triangle());
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // numParts at 36, numPoints at 40; numNormals sits after the 3 Z values and two counts.
    const std::size_t normalsAt = 44 + 8 + 48 + 16 + 24 + 8;
    // A negative count and one that is too large have separate messages. 100000000 normals would
    // take 1.2 GB at 12 bytes each, so the check has to come before memory is reserved.
    EXPECT_EQ(readError(withCount(36, -1)), "malformed shape buffer: numParts is negative");
    EXPECT_EQ(readError(withCount(40, 0x7FFFFFFF)), "malformed shape buffer: numPoints exceeds the data");
    EXPECT_EQ(readError(withCount(normalsAt, 100000000)), "malformed shape buffer: numNormals exceeds the data");
    EXPECT_EQ(readError(withCount(normalsAt, -5)), "malformed shape buffer: numNormals is negative");
    // Twenty bytes hold the type word and 16 of the box's 32 bytes.
    EXPECT_EQ(readError(recordBytes(triangle()).substr(0, 20)),
              "malformed shape buffer: box runs past the end of the data");
}

// A stream that claims a length without holding the bytes: the record's size is refused before
// anything is read.
class ClaimedLength : public std::streambuf {
public:
    explicit ClaimedLength(std::uint64_t bytes) : bytes(bytes) {}

protected:
    // Seeking to the end reports the claimed length, which is how a reader can measure the stream.
    // Positions are not checked against any data. No read function is overridden, so an attempt to
    // read gets end of file.
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
        at = (dir == std::ios::end ? off_type(bytes) : dir == std::ios::cur ? at : 0) + off;
        return pos_type(at);
    }
    pos_type seekpos(pos_type pos, std::ios::openmode) override {
        at = off_type(pos);
        return pos;
    }

private:
    std::uint64_t bytes;
    off_type at = 0;
};

TEST(ShapeBufferRecordTest, RecordsAndMaterialCountsPastTheLimitsAreRefused) {
    testsupport::CapturingLogHandler log;
    // One byte over the limit: 512 << 20 is 536870912, so the stream claims 536870913.
    ClaimedLength huge((std::uint64_t(512) << 20) + 1);
    std::istream hugeStream(&huge);
    try {
        mpr::MultiPatchRecord record(hugeStream);
        ADD_FAILURE() << "a record past the size limit was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "malformed shape buffer: record of 536870913 bytes passes the limit of 536870912 bytes");
    }

    // A part's description addresses 65536 materials: that many one-byte blocks are read, one more
    // is refused before its offsets.
    RecordLayout most = triangle();
    // Each block is the single byte 6, a property without a value, which keeps the largest
    // permitted record small.
    most.blocks.assign(65536, std::string(1, '\x06'));
    EXPECT_EQ(readRecord(recordBytes(most)).blocks.size(), 65536u);
    RecordLayout tooMany = most;
    tooMany.blocks.push_back(std::string(1, '\x06'));
    EXPECT_EQ(readError(recordBytes(tooMany)), "malformed shape buffer: numMaterials 65537 passes the limit of 65536");
}

// Blocks naming the same texture's bytes would each copy them: a few KB of offsets could make
// gigabytes. Together the blocks read at most the material data the record holds.
TEST(ShapeBufferRecordTest, OverlappingMaterialBlocksCannotMultiplyTheData) {
    testsupport::CapturingLogHandler log;
    RecordLayout s = triangle();
    // 14 header bytes and 16384 of payload make 16398 bytes. That is all the material data, since
    // the other 999 blocks add none of their own.
    const std::string texture = textureProperty(3, 64, 64, 3, std::string(16384, 'j'));
    const auto size = static_cast<std::int32_t>(texture.size());
    s.blocks.assign(1000, "");
    s.blocks[0] = texture;
    // Blocks 0, 2, 4, ... span the texture, the odd ones run backwards and are skipped.
    for (std::size_t i = 0; i <= 1000; ++i)
        s.offsets.push_back(i % 2 == 0 ? 0 : size);
    // Block 0 uses up the whole allowance of 16398 bytes. Block 1 runs backwards and counts for
    // nothing, and block 2 would bring the total to 32796, so the reader stops there.
    EXPECT_EQ(readError(recordBytes(s)), "malformed shape buffer: material block 2 overlaps others: the blocks "
                                         "read pass the " +
                                             std::to_string(size) + " bytes of material data");

    // Blocks side by side read each byte once.
    s.blocks = {texture, colorProperty(1, 2, 3)};
    // With no explicit offsets, recordBytes goes back to computing them: 0, 16398 and 16402.
    s.offsets.clear();
    const auto r = readRecord(recordBytes(s));
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(as<mpr::MaterialPropertyColor>(property(r, 1, 0)).rgb[2], 3);
}

TEST(ShapeBufferRecordTest, AppliedPropertiesClampPercentages) {
    StartedCodecs codecs;
    moxx::MaterialBuilder builder;
    mpr::MaterialPropertyTransparency transparency;
    transparency.value = 250;
    mpr::MaterialPropertyShininess shininess;
    shininess.value = 255;
    mpr::MaterialPropertyColor color;
    color.rgb = {255, 0, 51};
    transparency.apply(builder);
    shininess.apply(builder);
    color.apply(builder);
    mpr::MaterialPropertyCullBackFaces().apply(builder);
    const auto m = builder.createSharedAndReset();
    // A transparency of 250 counts as 100 percent, giving opacity 0. A shininess of 255 is
    // likewise held at 100, which maps to 128.
    EXPECT_EQ(m->opacity(), 0.0);
    EXPECT_EQ(m->shininess(), 128.0);
    // Colour bytes are divided by 255, so 51 becomes 0.2.
    EXPECT_EQ(m->diffuseColor(), (std::vector<double>{1.0, 0.0, 0.2}));
    // The blind data is the number 1 carried in a pointer, not an address, so it must not be
    // dereferenced.
    EXPECT_EQ(m->getBlindData(L"/enc/cullFaceOverride"), reinterpret_cast<void*>(std::uintptr_t{1}));
}

// Records of random contents: the bytes written are the record as laid out field by field by the
// test's own writer, and the size computed is their length.
TEST(ShapeBufferRecordTest, RandomRecordsAreWrittenInTheRecordLayout) {
    // The fixed seed gives the same sequence of numbers on each run, so a failing round can be
    // repeated.
    std::mt19937 random(51);
    for (int round = 0; round < 200; ++round) {
        // Yields 0 to n - 1 and needs n above 0, because a remainder by zero is undefined. That is
        // why counts that may be 0 are passed as count + 1 below.
        const auto pick = [&](int n) { return static_cast<std::int32_t>(random() % static_cast<unsigned>(n)); };
        const std::int32_t parts = pick(5), points = pick(20), tex = pick(3) == 0 ? 0 : pick(20), k = pick(4);
        const bool withNormals = pick(2) == 0;
        mpr::MultiPatchRecord r(parts, points, withNormals ? points : 0, tex, 2, k, 3);
        RecordLayout layout;
        // One normal per point, which no points have too.
        layout.type = 0x80000036u | (withNormals || points == 0 ? 0x08000000u : 0) | (tex > 0 ? 0x04000000u : 0);
        // recordBytes writes zeros for the box and the Z range whatever the points are, so the
        // record has to hold zeros as well.
        r.box = {0, 0, 0, 0};
        r.minZ = r.maxZ = 0;
        // From here on, each value drawn goes into both the record and the layout. A draw made for
        // only one of them would make the two differ.
        for (std::int32_t p = 0; p < parts; ++p) {
            r.parts[p] = pick(points + 1);
            r.partDesc[p] = pick(7) | pick(k + 1) << 16;
            layout.parts.push_back(r.parts[p]);
            layout.partDesc.push_back(r.partDesc[p]);
        }
        for (std::int32_t i = 0; i < points; ++i) {
            const std::array<double, 3> p{pick(1000) / 8.0, pick(1000) / 8.0, pick(1000) / 8.0};
            r.points[2 * i] = p[0];
            r.points[2 * i + 1] = p[1];
            r.pointsZ[i] = p[2];
            layout.points.push_back(p);
            if (withNormals) {
                const std::array<float, 3> n{pick(9) / 8.0f, pick(9) / 8.0f, 1.0f};
                std::copy(n.begin(), n.end(), r.normals.begin() + 3 * i);
                layout.normals.push_back(n);
            }
        }
        // Without texture coordinates the layout writes neither the part starts nor the dimension
        // word, so both sides leave them out.
        if (tex > 0) {
            for (std::int32_t p = 0; p < parts; ++p)
                layout.texParts.push_back(r.texParts[p] = pick(tex + 1));
            for (float& t : r.texCoords)
                layout.texCoords.push_back(t = pick(64) / 64.0f);
        }
        std::int32_t offset = 0;
        for (std::int32_t b = 0; b < k; ++b) {
            auto block = std::make_unique<mpr::MaterialBlock>();
            auto color = std::make_unique<mpr::MaterialPropertyColor>();
            color->rgb = {static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256)), 7};
            // The bytes are taken before the colour is moved into the block; afterwards the
            // pointer is null.
            std::string bytes = colorProperty(color->rgb[0], color->rgb[1], 7);
            block->properties.push_back(std::move(color));
            if (pick(2) == 0) {
                auto t = std::make_unique<mpr::MaterialPropertyTexture>();
                t->bpp = 3;
                t->width = t->height = 16;
                t->tcType = 3;
                t->size = static_cast<std::uint32_t>(pick(40));
                // The size may be drawn as 0, and the extra byte keeps the array from being empty.
                // It is not part of the payload.
                std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[t->size + 1]);
                std::string raw;
                for (std::uint32_t i = 0; i < t->size; ++i)
                    raw.push_back(static_cast<char>(data[i] = static_cast<std::uint8_t>(pick(256))));
                t->data = data;
                bytes += textureProperty(3, 16, 16, 3, raw);
                block->properties.push_back(std::move(t));
                // One texture in any block is enough to put the size word in front of all blocks.
                layout.dataSizeWord = true;
            }
            if (pick(2) == 0) {
                block->properties.push_back(std::make_unique<mpr::MaterialPropertyCullBackFaces>());
                bytes += std::string(1, '\x06');
            }
            // Offsets are gathered here as if there were no size word, because a later block may
            // still be the first with a texture.
            r.materials[static_cast<std::size_t>(b)] = offset;
            offset += static_cast<std::int32_t>(bytes.size());
            r.blocks[static_cast<std::size_t>(b)] = std::move(block);
            layout.blocks.push_back(bytes);
        }
        // The table has one more entry than there are blocks, the end of the last. Now that it is
        // known whether the size word is written, every offset moves up by its 4 bytes. With k = 0
        // there is no table to fill.
        if (k > 0) {
            r.materials[static_cast<std::size_t>(k)] = offset;
            if (layout.dataSizeWord)
                for (auto& o : r.materials)
                    o += 4;
        }
        const std::string expected = recordBytes(layout);
        // The size is compared first, since the buffer for write is allocated from it.
        ASSERT_EQ(r.getByteSize(), expected.size()) << "round " << round;
        std::vector<std::uint8_t> bytes(r.getByteSize());
        ASSERT_EQ(r.write(bytes, 0), bytes.size()) << "round " << round;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << "round " << round;
    }
}

// Every truncation of a valid record and seeded byte flips give the reader's error or a
// warning, never a crash (the sanitizer presets run this too).
TEST(ShapeBufferRecordTest, TruncationsAndByteFlipsAreRefusedOrWarned) {
    StartedCodecs codecs;
    RecordLayout s = triangle();
    // The record fills the normal, texture coordinate and material sections, including a texture
    // with an alpha word and a shared texture, so cuts and changed bytes can land in many kinds of
    // field.
    s.normals = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    s.texParts = {0};
    s.texCoords = {0, 0, 1, 0, 0, 1};
    s.blocks = {colorProperty(1, 2, 3) + textureProperty(4, 1, 1, 3, Bytes().raw("JPEG").u32(2).data),
                byteProperty(3, 20) + sharedTextureProperty(0)};
    s.dataSizeWord = true;
    const std::string valid = recordBytes(s);
    // The whole record must read without error; otherwise the failures below would prove nothing.
    ASSERT_EQ(readError(valid), "");
    // Each length from 0 up to one byte short is tried with its own log, so a warning belongs to
    // that cut alone.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        testsupport::CapturingLogHandler log;
        const std::string error = readError(valid.substr(0, n));
        EXPECT_TRUE(!error.empty() || !log.messages().empty()) << "truncated at " << n;
    }
    std::mt19937 random(1000);
    for (int flip = 0; flip < 1000; ++flip) {
        std::string bytes = valid;
        bytes[random() % bytes.size()] = static_cast<char>(random());
        // A changed byte may leave a readable record, for instance when it hits a coordinate, so
        // no error is demanded. If one is thrown it must be a runtime_error that starts with the
        // reader's prefix; other types escape and fail the test.
        try {
            readRecord(bytes);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("malformed shape buffer: ", 0), 0u);
        }
    }
}

} // namespace
