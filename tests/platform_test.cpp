// platform_test.cpp: PNG pictures in and out, and the demonstration's block picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <png.h>

#include <kelvara/platform/embedded.hpp>
#include <kelvara/platform/headless.hpp>
#include <kelvara/platform/image.hpp>

#include "screenshot.hpp"

namespace kelvara::platform {
namespace {

// ==== PNG writing for the decoder tests: any colour type and bit depth ====

struct PngLayout {
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    int interlace = PNG_INTERLACE_NONE;
    // Both sizes must be set for a usable layout: encode() divides by the height, and libpng
    // refuses a zero width or height.
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rowBytes;  // height rows, packed as the format wants
    // Entry i is the colour of pixel value i; while this is empty, writePng() writes no PLTE
    // chunk.
    std::vector<png_color> palette;
    std::vector<unsigned char> paletteAlpha;  // tRNS for palette pictures
};

// libpng hands over the file piece by piece, so each call adds to the end of the vector that
// writePng() registered as the io pointer.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Memory needs no flushing, but passing null instead would let libpng fall back to its stdio
// flush, which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// libpng reports errors by longjmp: this frame holds no C++ object that the jump would skip.
bool writePng(const PngLayout& layout, png_bytep* rows, std::vector<unsigned char>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The first pass returns 0 and goes on; a libpng error in the calls below lands here again
    // with a non-zero value. png and info are not changed in between, so both can still be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                 layout.bitDepth, layout.colorType, layout.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be in info before png_write_info(), which writes them out
    // ahead of the pixel data.
    if (!layout.palette.empty()) {
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    }
    if (!layout.paletteAlpha.empty()) {
        // The alpha table runs parallel to the palette: entry i is the alpha of colour i.
        png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    // Takes the whole picture in normal row order and makes the interlace passes itself, so an
    // Adam7 layout needs no other row data.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<unsigned char> encode(const PngLayout& layout)
{
    std::vector<unsigned char> out;
    std::vector<png_bytep> rows(static_cast<std::size_t>(layout.height));
    // Bytes per row, taken from the data instead of the format: 12 bytes over 2 rows of RGB give
    // 6, and 2 bytes over 2 rows of 1-bit grey give 1. Every row must therefore be packed to the
    // same length.
    const std::size_t stride = layout.rowBytes.size() / static_cast<std::size_t>(layout.height);
    for (int y = 0; y < layout.height; ++y) {
        rows[static_cast<std::size_t>(y)] =
            const_cast<unsigned char*>(layout.rowBytes.data()) + static_cast<std::size_t>(y) * stride;
    }
    if (!writePng(layout, rows.data(), &out)) {
        // ASSERT_* cannot be used in a function that returns a value, so the failure is recorded
        // here and the caller gets an empty file.
        ADD_FAILURE() << "test PNG could not be written";
        return {};
    }
    return out;
}

// The image must not be null; one of another type makes the cast throw std::bad_cast, which fails
// the test.
const PixelImage& pixels(const ImageRef& image) { return dynamic_cast<const PixelImage&>(*image); }
Rgba at(const ImageRef& image, int x, int y)
{
    // Pixels lie row by row from the top: (1, 1) in a picture 2 wide is index 3. The caller keeps
    // x and y inside the picture.
    return pixels(image).pixels[static_cast<std::size_t>(y * image->width + x)];
}

// A 2 x 2 picture in every colour type: top left, top right, bottom left, bottom right.
struct FormatCase {
    const char* name;
    PngLayout layout;
    Rgba expected[4];
};

// Each block names its case and lists the decoded pixels first, then fills in the layout that
// should produce them. A new case must be 2 x 2 too, since the test checks that size and four
// pixels.
std::vector<FormatCase> formatCases()
{
    std::vector<FormatCase> cases;
    {
        FormatCase c{"Rgb8", {}, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}}};
        c.layout = {
            PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}, {}, {}};
        cases.push_back(c);
    }
    {
        FormatCase c{"Rgba8", {}, {{255, 0, 0, 128}, {0, 255, 0, 0}, {1, 2, 3, 4}, {200, 200, 200, 255}}};
        // The second pixel has alpha 0 but is still expected to be green: transparency must not
        // wipe or premultiply the colour.
        c.layout = {PNG_COLOR_TYPE_RGB_ALPHA,
                    8,
                    PNG_INTERLACE_NONE,
                    2,
                    2,
                    {255, 0, 0, 128, 0, 255, 0, 0, 1, 2, 3, 4, 200, 200, 200, 255},
                    {},
                    {}};
        cases.push_back(c);
    }
    {
        // 16 bits a channel, rounded to 8 (these values keep their high byte)
        FormatCase c{"Rgb16", {}, {{0x12, 0x34, 0x56, 255}, {255, 255, 255, 255}, {1, 1, 1, 255}, {128, 0, 64, 255}}};
        // Samples are stored high byte first. 128, 0 is 32768, and 32768 * 255 / 65535 is 127.502,
        // which rounds to 128.
        c.layout = {PNG_COLOR_TYPE_RGB,
                    16,
                    PNG_INTERLACE_NONE,
                    2,
                    2,
                    {0x12, 0, 0x34, 0, 0x56, 0, 255, 255, 255, 255, 255, 255, 1, 0, 1, 0, 1, 0, 128, 0, 0, 0, 64, 0},
                    {},
                    {}};
        cases.push_back(c);
    }
    {
        // 16-bit channels rounded to the nearest 8-bit value (v * 255 / 65535): 0x12FF is 18.92,
        // 0x1280 18.43 and 0x0081 0.502; full and empty stay so
        FormatCase c{"Rgb16Rounded", {}, {{19, 18, 18, 255}, {255, 0, 1, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}};
        // Simpler conversions fail here: keeping the high byte turns 0x12FF into 18 instead of 19,
        // and adding 128 before dropping the low byte turns 0x1280 into 19 instead of 18.
        c.layout = {PNG_COLOR_TYPE_RGB,
                    16,
                    PNG_INTERLACE_NONE,
                    2,
                    2,
                    {0x12, 0xFF, 0x12, 0x80, 0x12, 0x7F, 0xFF, 0xFF, 0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    {},
                    {}};
        cases.push_back(c);
    }
    {
        // 1-bit grey, bits from the left: row 0 = 1 0, row 1 = 0 1
        FormatCase c{"Gray1", {}, {{255, 255, 255, 255}, {1, 1, 1, 255}, {1, 1, 1, 255}, {255, 255, 255, 255}}};
        // Each row starts on a new byte: 0x80 is 10 in its top two bits, 0x40 is 01, and the other
        // six bits are padding. A set bit must widen to 255, not stay 1.
        c.layout = {PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, 2, 2, {0x80, 0x40}, {}, {}};
        // black would be masked; the expected values above are for an unmasked decode
        c.expected[1] = {0, 0, 0, 255};
        c.expected[2] = {0, 0, 0, 255};
        cases.push_back(c);
    }
    {
        FormatCase c{"GrayAlpha16", {}, {{100, 100, 100, 255}, {7, 7, 7, 0}, {255, 255, 255, 128}, {0, 0, 0, 255}}};
        // Grey and alpha alternate, two bytes each. The first pixel's grey, 100, 0, is 25600,
        // which scales to 99.61 and rounds to 100 in all three colour channels.
        c.layout = {PNG_COLOR_TYPE_GRAY_ALPHA,
                    16,
                    PNG_INTERLACE_NONE,
                    2,
                    2,
                    {100, 0, 255, 255, 7, 0, 0, 0, 255, 255, 128, 0, 0, 0, 255, 255},
                    {},
                    {}};
        cases.push_back(c);
    }
    {
        // 2-bit palette with a transparency chunk
        FormatCase c{
            "Palette2WithTransparency", {}, {{10, 20, 30, 255}, {40, 50, 60, 0}, {70, 80, 90, 200}, {10, 20, 30, 255}}};
        // Two bits a pixel from the left: 0x10 begins 00 01, so row 0 uses entries 0 and 1; 0x80
        // begins 10 00, so row 1 uses entries 2 and 0. Alpha comes from the same entries: 255, 0,
        // 200, 255.
        c.layout = {PNG_COLOR_TYPE_PALETTE,
                    2,
                    PNG_INTERLACE_NONE,
                    2,
                    2,
                    {0x10, 0x80},
                    {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
                    {255, 0, 200}};
        cases.push_back(c);
    }
    {
        FormatCase c{"Rgb8Interlaced", {}, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}}};
        // The same bytes as Rgb8, still in plain row order, so the decoded pixels must match that
        // case exactly.
        c.layout = {
            PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}, {}, {}};
        cases.push_back(c);
    }
    return cases;
}

TEST(PngDecode, EveryColourTypeBecomesRgba)
{
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = encode(c.layout);
        // Masking is off because several cases contain opaque black, which would otherwise come
        // back with alpha 0.
        const ImageRef image = loadImageFromMemory(bytes.data(), bytes.size(), /*masked=*/false);
        // A failed ASSERT leaves the whole test, later cases included, and so keeps the pixel
        // reads below from touching a null or smaller picture.
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, 2);
        ASSERT_EQ(image->height, 2);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(at(image, i % 2, i / 2), c.expected[i]) << "pixel " << i;
        }
    }
}

TEST(PngDecode, MaskMakesOnlyPureBlackTransparent)
{
    // Three pixels: pure black, black with a blue of 1, and white. The middle one shows that near
    // black is not masked.
    PngLayout layout{PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 3, 1, {0, 0, 0, 0, 0, 1, 255, 255, 255}, {}, {}};
    const std::vector<unsigned char> bytes = encode(layout);
    // Called without the last two arguments, the loader both masks and filters, as the checks
    // below show.
    const ImageRef masked = loadImageFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(at(masked, 0, 0).a, 0);
    EXPECT_EQ(at(masked, 1, 0), (Rgba{0, 0, 1, 255}));
    EXPECT_EQ(at(masked, 2, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(pixels(masked).filtered);
    const ImageRef plain = loadImageFromMemory(bytes.data(), bytes.size(), /*masked=*/false, /*filtered=*/false);
    EXPECT_EQ(at(plain, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_FALSE(pixels(plain).filtered);
}

TEST(PngDecode, HandleMovesToCentreOnlyForLaterLoads)
{
    PngLayout layout{PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 3, 2, std::vector<unsigned char>(18, 200), {}, {}};
    const std::vector<unsigned char> bytes = encode(layout);
    const ImageRef before = loadImageFromMemory(bytes.data(), bytes.size());
    // The setting outlives the call and affects later loads, so it is switched back straight after
    // the one load that needs it.
    setAutoMidHandle(true);
    const ImageRef after = loadImageFromMemory(bytes.data(), bytes.size());
    setAutoMidHandle(false);
    EXPECT_FLOAT_EQ(before->handlex, 0.0f);
    EXPECT_FLOAT_EQ(before->handley, 0.0f);
    // Half of an odd width keeps its fraction: 3 gives 1.5, not 1.
    EXPECT_FLOAT_EQ(after->handlex, 1.5f);
    EXPECT_FLOAT_EQ(after->handley, 1.0f);
}

TEST(PngDecode, DamagedBytesGiveNoPicture)
{
    PngLayout layout{PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 4, 4, std::vector<unsigned char>(48, 77), {}, {}};
    const std::vector<unsigned char> good = encode(layout);
    // The undamaged file must load, or the null results below would prove nothing.
    ASSERT_NE(loadImageFromMemory(good.data(), good.size()), nullptr);

    EXPECT_EQ(loadImageFromMemory(nullptr, 0), nullptr);
    const unsigned char junk[] = "not a png at all";
    EXPECT_EQ(loadImageFromMemory(junk, sizeof junk), nullptr);
    // every truncation, from the bare signature to one byte short of the end
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_EQ(loadImageFromMemory(good.data(), length), nullptr) << "first " << length << " bytes";
    }
    // a flipped byte anywhere after the signature breaks a checksum or the structure
    for (std::size_t i = 8; i < good.size(); ++i) {
        std::vector<unsigned char> bad = good;
        // XOR with a non-zero value always changes the byte, and the fresh copy means only one
        // byte is damaged at a time.
        bad[i] ^= 0x5A;
        const ImageRef image = loadImageFromMemory(bad.data(), bad.size());
        if (image != nullptr) {  // a damaged ancillary byte may pass; the picture must still be whole
            EXPECT_EQ(pixels(image).pixels.size(), static_cast<std::size_t>(image->width * image->height));
        }
    }
    EXPECT_EQ(loadImage("no such file.png"), nullptr);
}

TEST(PngDecode, HugeDimensionsAreRefused)
{
    // a header that claims 100000 x 1 pixels, with nothing behind it
    PngLayout layout{
        PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, 100000, 1, std::vector<unsigned char>(100000, 1), {}, {}};
    // The single row is written in full, all 100000 grey bytes, so missing pixel data cannot be
    // the reason for the null result.
    const std::vector<unsigned char> bytes = encode(layout);
    EXPECT_EQ(loadImageFromMemory(bytes.data(), bytes.size()), nullptr);
}

TEST(PngSave, RoundTripKeepsEveryChannel)
{
    // Colours under low and zero alpha are included, so a save that premultiplied or dropped them
    // would show up in the comparison.
    const std::vector<Rgba> original = {{1, 2, 3, 4},      {250, 128, 0, 255}, {0, 0, 0, 0},
                                        {9, 99, 199, 128}, {5, 5, 5, 5},       {255, 255, 255, 255}};
    const std::string path = (std::filesystem::temp_directory_path() / "kelvara_platform_roundtrip.png").string();
    ASSERT_TRUE(savePng(path, 3, 2, original));
    const ImageRef image = testing::takePngFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixels(image).pixels, original);

    EXPECT_FALSE(savePng("/nonexistent-dir/x.png", 3, 2, original));
    // 4 x 2 needs 8 pixels and the vector holds 6.
    EXPECT_FALSE(savePng(path, 4, 2, original)) << "pixel count must match the size";
    // Holds only if takePngFile() removed the picture it read, since nothing else here deletes it,
    // and if the refused save created no file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ==== The demonstration's block picture, linked in by name ====

TEST(BlockImage, IsARoundedWhiteSquareWithAPurpleCaption)
{
    const std::span<const unsigned char> file = findEmbeddedFile("kelvara block.png");
    ASSERT_FALSE(file.empty()) << "linked in and registered before main()";
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 length, 4 type, 13 data and 4
    // checksum. The header reads below need at least that much.
    ASSERT_GE(file.size(), 33u);
    // IHDR data starts at byte 16 with width and height, 4 bytes each, which puts the bit depth at
    // 24, the colour type at 25 and the interlace method at 28.
    EXPECT_EQ(file[25], 2) << "colour type 2: RGB without alpha";
    EXPECT_EQ(file[24], 8) << "8 bits a channel";
    EXPECT_EQ(file[28], 0) << "not interlaced";

    const ImageRef image = loadImage("kelvara block.png");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 30);
    ASSERT_EQ(image->height, 30);
    // transparent (masked black) corner pixels at each end of every row
    const int corners[30] = {7, 5, 4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 7};
    const Rgba purple{111, 49, 152, 255};
    // Counts the pixels of each caption colour; a tuple serves as key because it already has the
    // ordering a map needs.
    std::map<std::tuple<int, int, int>, int> captionTones;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const Rgba p = at(image, x, y);
            // The rounding is the same left and right: row 0 has 7, so columns 0 to 6 and 23 to 29
            // are corner. A row with 0 has none, as x never reaches 30.
            const bool corner = x < corners[y] || x >= 30 - corners[y];
            EXPECT_EQ(p.a, corner ? 0 : 255) << x << ", " << y;
            const bool captionRow = (y >= 8 && y <= 13) || (y >= 17 && y <= 22);
            // What gets past this is neither corner nor pure white, so it has to belong to the
            // caption.
            if (corner || p == Rgba{255, 255, 255, 255}) {
                continue;
            }
            EXPECT_TRUE(captionRow) << "only white outside the caption rows: " << x << ", " << y;
            // Green must be strictly the lowest channel, which also rules out grey edge pixels.
            EXPECT_GT(p.b, p.g) << "a purple tone";
            EXPECT_GT(p.r, p.g) << "a purple tone";
            ++captionTones[{p.r, p.g, p.b}];
        }
    }
    // Must stop the test when there is no caption pixel: the searches below would return end(),
    // which must not be dereferenced.
    ASSERT_FALSE(captionTones.empty());
    const auto mostFrequent = std::max_element(captionTones.begin(), captionTones.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
    // Darkness is the plain sum of the channels; the expected purple has 111 + 49 + 152 = 312.
    const auto darkest = std::min_element(captionTones.begin(), captionTones.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a.first) + std::get<1>(a.first) + std::get<2>(a.first) <
               std::get<0>(b.first) + std::get<1>(b.first) + std::get<2>(b.first);
    });
    EXPECT_EQ(mostFrequent->first, std::make_tuple(int(purple.r), int(purple.g), int(purple.b)));
    // The commonest tone is also the darkest, so the remaining caption tones are no darker than
    // the purple itself.
    EXPECT_EQ(darkest->first, mostFrequent->first);
    // The first and last row of both caption bands. Each needs a pixel of the exact purple, so
    // together with the row check above this pins where the two lines of caption begin and end.
    for (int y : {8, 13, 17, 22}) {
        bool hasCaption = false;
        for (int x = 0; x < 30; ++x) {
            hasCaption = hasCaption || at(image, x, y) == purple;
        }
        EXPECT_TRUE(hasCaption) << "caption reaches row " << y;
    }
}

}  // namespace
}  // namespace kelvara::platform
