#include "platform/d3dx/d3dx_texture.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/decoded_image.h"
#include "platform/gfx/recording_device.h"
#include "tests/engine/core/temp_folder.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s.push_back(static_cast<char>(v >> (8 * i)));
    }
}

// A DDS header for the given size and pixel format.
std::string DdsHeader(uint32_t width, uint32_t height, uint32_t mips, uint32_t pfFlags,
                      const char* fourCC, uint32_t bits, std::array<uint32_t, 4> masks) {
    std::string s = "DDS ";
    Put32(s, 124);
    Put32(s, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(s, height);
    Put32(s, width);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, mips);
    s.append(44, '\0');
    Put32(s, 32);
    Put32(s, pfFlags);
    uint32_t code = 0;
    if (fourCC != nullptr) {
        std::memcpy(&code, fourCC, 4);
    }
    Put32(s, code);
    Put32(s, bits);
    for (uint32_t m : masks) {
        Put32(s, m);
    }
    s.append(20, '\0');
    return s;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

Rgba Texel(const DecodedImage& image, uint32_t level, uint32_t x, uint32_t y) {
    const DecodedImageLevel& l = image.levels[level];
    const uint8_t* p = &l.rgba[(static_cast<size_t>(y) * l.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool DecodeDds(const std::string& bytes, DecodedImage* image) {
    const char* why = nullptr;
    return DecodeDdsImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                          &why);
}

// Colour block: c0 = pure red (0xF800), c1 = pure blue (0x001F) or the reverse; the index rows
// select texel (x, y) = index x for every row.
const std::string kIndexRows = Bytes({0xE4, 0xE4, 0xE4, 0xE4});  // 0,1,2,3 per row

struct DdsCase {
    const char* name;
    std::string file;
    std::vector<Rgba> row;  // the four texels of row 0
};

TEST(DdsDecoding, FourByFourBlocksGiveTheExpectedTexels) {
    const std::string redBlue = Bytes({0x00, 0xF8, 0x1F, 0x00}) + kIndexRows;
    const std::string blueRed = Bytes({0x1F, 0x00, 0x00, 0xF8}) + kIndexRows;
    // Explicit alpha: nibbles 0, 5, 10, 15 along each row.
    const std::string explicitAlpha = Bytes({0x50, 0xFA, 0x50, 0xFA, 0x50, 0xFA, 0x50, 0xFA});
    // Interpolated alpha 255 .. 0 with indices 0, 1, 2, 7 along each row (3 bits each).
    std::string alphaBits;
    {
        uint64_t bits = 0;
        const int rowCodes[4] = {0, 1, 2, 7};
        for (int i = 0; i < 16; ++i) {
            bits |= static_cast<uint64_t>(rowCodes[i % 4]) << (3 * i);
        }
        alphaBits = Bytes({255, 0});
        for (int i = 0; i < 6; ++i) {
            alphaBits.push_back(static_cast<char>(bits >> (8 * i)));
        }
    }
    const std::vector<DdsCase> cases = {
        {"DXT1 four colours",
         DdsHeader(4, 4, 1, 4, "DXT1", 0, {}) + redBlue,
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1 three colours and transparent",
         DdsHeader(4, 4, 1, 4, "DXT1", 0, {}) + blueRed,
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT3 explicit alpha",
         DdsHeader(4, 4, 1, 4, "DXT3", 0, {}) + explicitAlpha + redBlue,
         {{255, 0, 0, 0}, {0, 0, 255, 85}, {170, 0, 85, 170}, {85, 0, 170, 255}}},
        {"DXT5 interpolated alpha",
         DdsHeader(4, 4, 1, 4, "DXT5", 0, {}) + alphaBits + redBlue,
         {{255, 0, 0, 255}, {0, 0, 255, 0}, {170, 0, 85, 218}, {85, 0, 170, 36}}},
    };
    for (const DdsCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        ASSERT_TRUE(DecodeDds(c.file, &image));
        ASSERT_EQ(image.levelCount, 1u);
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(Texel(image, 0, x, 0), c.row[x]) << x;
            EXPECT_EQ(Texel(image, 0, x, 3), c.row[x]) << x;
        }
    }
}

TEST(DdsDecoding, UncompressedMasksAndStoredMips) {
    // 2x1 A8R8G8B8 then R5G6B5 and 8-bit luminance.
    std::string argb = DdsHeader(2, 1, 1, 0x41, nullptr, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u});
    Put32(argb, 0x80102030);
    Put32(argb, 0xFFFFFFFF);
    DecodedImage image;
    ASSERT_TRUE(DecodeDds(argb, &image));
    EXPECT_EQ(Texel(image, 0, 0, 0), (Rgba{0x10, 0x20, 0x30, 0x80}));

    std::string rgb565 = DdsHeader(1, 1, 1, 0x40, nullptr, 16, {0xF800, 0x7E0, 0x1F, 0});
    rgb565 += Bytes({0xE0, 0x07});  // pure green
    ASSERT_TRUE(DecodeDds(rgb565, &image));
    EXPECT_EQ(Texel(image, 0, 0, 0), (Rgba{0, 255, 0, 255}));

    std::string luminance = DdsHeader(1, 1, 1, 0x20000, nullptr, 8, {0xFF, 0, 0, 0});
    luminance += Bytes({0x40});
    ASSERT_TRUE(DecodeDds(luminance, &image));
    EXPECT_EQ(Texel(image, 0, 0, 0), (Rgba{0x40, 0x40, 0x40, 255}));

    // 4x4 with three stored levels of distinct grey values.
    std::string mips = DdsHeader(4, 4, 3, 0x20000, nullptr, 8, {0xFF, 0, 0, 0});
    mips += std::string(16, '\x10') + std::string(4, '\x20') + std::string(1, '\x30');
    ASSERT_TRUE(DecodeDds(mips, &image));
    ASSERT_EQ(image.levelCount, 3u);
    EXPECT_EQ(image.levels[2].width, 1u);
    EXPECT_EQ(Texel(image, 1, 1, 1)[0], 0x20);
    EXPECT_EQ(Texel(image, 2, 0, 0)[0], 0x30);
}

TEST(DdsDecoding, RefusesDamagedFiles) {
    const std::string good = DdsHeader(8, 8, 1, 4, "DXT1", 0, {}) + std::string(32, '\0');
    std::string badSize = good;
    badSize[4] = 1;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"too short for the header", good.substr(0, 100)},
        {"data short of one level", good.substr(0, good.size() - 1)},
        {"wrong header size", badSize},
        {"zero width", DdsHeader(0, 8, 1, 4, "DXT1", 0, {}) + std::string(32, '\0')},
        {"huge", DdsHeader(1u << 20, 1u << 20, 1, 4, "DXT1", 0, {})},
        {"unknown compression", DdsHeader(4, 4, 1, 4, "ATI2", 0, {}) + std::string(16, '\0')},
        {"odd bit count", DdsHeader(1, 1, 1, 0x40, nullptr, 12, {0xF00, 0xF0, 0xF, 0}) + "ab"},
    };
    for (const auto& [name, bytes] : cases) {
        DecodedImage image;
        EXPECT_FALSE(DecodeDds(bytes, &image)) << name;
    }
}

class TextureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        setup_ = std::make_shared<RecordingSetup>();
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = 1;
        device_ = new RecordingDevice(setup_, params, 0);
    }
    void TearDown() override { device_->Release(); }

    // The texel of a level as 0xAARRGGBB.
    static uint32_t Argb(IDirect3DTexture8* texture, uint32_t level, uint32_t x, uint32_t y) {
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
            return 0xDEADBEEF;
        }
        uint32_t value = 0;
        std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
        texture->UnlockRect(level);
        return value;
    }

    TempFolder dir_;
    std::shared_ptr<RecordingSetup> setup_;
    RecordingDevice* device_ = nullptr;
};

// 4x2 RGB pixels: a red, green, blue, white top row and a black bottom row.
const uint8_t kRgb[4 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                                 0,   0, 0, 0, 0,   0, 0, 0, 0,   0,   0,   0};

TEST_F(TextureFileTest, LoadsEveryImageKind) {
    const std::string png = dir_.Path("a.png"), bmp = dir_.Path("a.bmp"), tga = dir_.Path("a.tga");
    ASSERT_NE(stbi_write_png(png.c_str(), 4, 2, 3, kRgb, 12), 0);
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 4, 2, 3, kRgb), 0);
    ASSERT_NE(stbi_write_tga(tga.c_str(), 4, 2, 3, kRgb), 0);
    const std::string ppm = dir_.Path("a.ppm");
    WriteBytes(ppm, "P6\n4 2\n255\n" + std::string(reinterpret_cast<const char*>(kRgb), 24));
    uint8_t rgba[4 * 2 * 4];
    for (int i = 0; i < 8; ++i) {
        std::memcpy(&rgba[4 * i], &kRgb[3 * i], 3);
        rgba[4 * i + 3] = static_cast<uint8_t>(i * 30);
    }
    const std::string alphaPng = dir_.Path("alpha.png");
    ASSERT_NE(stbi_write_png(alphaPng.c_str(), 4, 2, 4, rgba, 16), 0);
    std::string dds = DdsHeader(4, 2, 1, 0x41, nullptr, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u});
    for (int i = 0; i < 8; ++i) {
        Put32(dds, 0xFF000000u | kRgb[3 * i] << 16 | kRgb[3 * i + 1] << 8 | kRgb[3 * i + 2]);
    }
    WriteBytes(dir_.Path("a.dds"), dds);

    for (const std::string& path : {png, bmp, tga, ppm, alphaPng, dir_.Path("a.dds")}) {
        SCOPED_TRACE(path);
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFile(device_, path.c_str(), &texture), S_OK);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Width, 4u);
        EXPECT_EQ(desc.Height, 2u);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(texture->GetLevelCount(), 3u);  // 4x2, 2x1, 1x1
        const bool alpha = path == alphaPng;
        EXPECT_EQ(Argb(texture, 0, 0, 0), alpha ? 0x00FF0000u : 0xFFFF0000u);
        EXPECT_EQ(Argb(texture, 0, 2, 0), alpha ? 0x3C0000FFu : 0xFF0000FFu);
        EXPECT_EQ(Argb(texture, 0, 3, 1), alpha ? 0xD2000000u : 0xFF000000u);
        if (!alpha) {
            // Box filter: red, green and two blacks make (64, 64, 0); then everything averaged.
            EXPECT_EQ(Argb(texture, 1, 0, 0), 0xFF404000u);
            EXPECT_EQ(Argb(texture, 1, 1, 0), 0xFF404080u);
            EXPECT_EQ(Argb(texture, 2, 0, 0), 0xFF404040u);
        }
        EXPECT_EQ(setup_->journal->Texts("D3DX.CreateTextureFromFile").back(),
                  "D3DX.CreateTextureFromFile(" + path + ", 4, 2) = " + RecordingName(texture));
        texture->Release();
    }
}

TEST_F(TextureFileTest, LoadsJpegWithOpaqueAlpha) {
    // JPEG is lossy: one flat colour survives within a few steps.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 8; ++i) {
        rgb.insert(rgb.end(), {200, 100, 50});
    }
    const std::string jpg = dir_.Path("a.jpg");
    ASSERT_NE(stbi_write_jpg(jpg.c_str(), 16, 8, 3, rgb.data(), 95), 0);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFile(device_, jpg.c_str(), &texture), S_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    const uint32_t texel = Argb(texture, 0, 5, 3);
    EXPECT_EQ(texel >> 24, 0xFFu);
    const int want[3] = {200, 100, 50};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(static_cast<int>(texel >> (16 - 8 * c) & 0xFF), want[c], 3) << c;
    }
    texture->Release();
}

TEST_F(TextureFileTest, ResolvesWindowsPathsAndRefusesNonImages) {
    ASSERT_NE(stbi_write_png(dir_.Path("Skin.PNG").c_str(), 4, 2, 3, kRgb, 12), 0);
    WriteBytes(dir_.Path("text.png"), "this is no image at all");
    IDirect3DTexture8* texture = nullptr;
    const std::string windowsPath = dir_.Root() + "\\skin.png";
    ASSERT_EQ(D3DXCreateTextureFromFile(device_, windowsPath.c_str(), &texture), S_OK);
    texture->Release();
    EXPECT_EQ(D3DXCreateTextureFromFile(device_, dir_.Path("text.png").c_str(), &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFile(device_, dir_.Path("none.png").c_str(), &texture), E_FAIL);
    EXPECT_EQ(D3DXCreateTextureFromFile(nullptr, "x", &texture), D3DERR_INVALIDCALL);
    setup_->Inject("CreateTexture", {D3DERR_OUTOFVIDEOMEMORY});
    EXPECT_EQ(D3DXCreateTextureFromFile(device_, dir_.Path("Skin.PNG").c_str(), &texture),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(setup_->journal->Count("D3DX.CreateTextureFromFile"), 1u);
}

}  // namespace

TEST_F(TextureFileTest, RefusesSixteenBitPpmSamples) {
    // A well-formed 2x1 16-bit file, and a short one the fuzzer found.
    std::string wide = "P6\n2 1\n65535\n";
    wide.append(12, '\x7F');
    WriteBytes(dir_.Path("wide.ppm"), wide);
    WriteBytes(dir_.Path("short.ppm"), "P6\n202\n6\n2022\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x0B");
    for (const char* name : {"wide.ppm", "short.ppm"}) {
        SCOPED_TRACE(name);
        IDirect3DTexture8* texture = nullptr;
        EXPECT_LT(D3DXCreateTextureFromFile(device_, dir_.Path(name).c_str(), &texture), 0);
        EXPECT_EQ(texture, nullptr);
    }
}

namespace {

void PutBig32(std::string& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>(value >> shift));
    }
}

// A PNG signature and header chunk declaring width x height RGB, and a little data after it.
std::string PngHeader(uint32_t width, uint32_t height) {
    std::string png("\x89PNG\r\n\x1A\n", 8);
    PutBig32(png, 13);
    png += "IHDR";
    PutBig32(png, width);
    PutBig32(png, height);
    png += std::string("\x08\x02\x00\x00\x00", 5);
    PutBig32(png, 0);  // the image library does not check the CRC
    png += std::string(64, '\0');
    return png;
}

}  // namespace

// Crafted files are refused from their headers, before a texel is allocated, with a reason.
TEST_F(TextureFileTest, RefusesOversizedAndForeignFilesFromTheirHeaders) {
    std::string hugeDds =
        DdsHeader(20000, 20000, 1, 0x41, nullptr, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u});
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"huge.png", PngHeader(20000, 20000), "larger"},
        {"wide.png", PngHeader(4097, 1), "larger"},  // the device's largest side is 4096
        {"huge.dds", hugeDds, "larger"},
        {"huge.ppm", "P6\n4294967297 1\n255\n" + std::string(64, '\0'), "damaged PPM header"},
        {"huge2.ppm", "P6\n99999 99999\n255\n" + std::string(64, '\0'), "larger"},
        {"cut.ppm", "P6\n4 2", "damaged PPM header"},
        {"tables.jpg", std::string("\xFF\xD8\xFF\xC4\x00\x13\x00", 7) + std::string(16, '\x20'),
         "damaged JPEG tables"},  // 512 codes in one table: the library would write past it
        {"grey.pgm", "P5\n1 1\n255\n\x7F", "not an image format"},
        {"anim.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), "not an image format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir_.Path(c.name), c.bytes);
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFile(device_, dir_.Path(c.name).c_str(), &texture),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
        EXPECT_NE(std::string(D3DXLastTextureFailure()).find(c.why), std::string::npos)
            << D3DXLastTextureFailure();
    }
    EXPECT_EQ(setup_->journal->Count("CreateTexture"), 0u);

    // The largest side the device takes still loads.
    const std::vector<uint8_t> row(4096 * 3, 0x80);
    ASSERT_NE(stbi_write_png(dir_.Path("edge.png").c_str(), 4096, 1, 3, row.data(), 4096 * 3), 0);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFile(device_, dir_.Path("edge.png").c_str(), &texture), S_OK);
    EXPECT_STREQ(D3DXLastTextureFailure(), "");
    texture->Release();
}
