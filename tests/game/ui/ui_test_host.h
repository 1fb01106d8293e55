#pragma once

// The game UI test kit, part one: a scripted UiHost and the skin it serves. The kit writes the
// GUI and game graphics scripts, one texture file per skin key (each a distinct colour) and the
// menu font into a temporary folder and loads them through GfxHandler on the host's device.
//
//     RecordingUiHost host;             // recording device, synthetic 16 x 32 font
//     host.sx = 1.25f;                  // GUI scale; mouse, buttons, keys, time likewise
//     host.AddStrings("Options\r\n{\r\nSettings\r\n}\r\n");
//
// Later GUI issues add their skin keys to UiSkinTextures() and their host state to UiTestHost.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/string_table.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "game/ui/ui_host.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tests/game/ui/ui_game_side.h"
#include "tools/font_builder.h"

// One skin texture: its key, the handler it belongs to, its colour (0xAARRGGBB) and the size the
// skin's texture coordinates imply (the GL pictures use it; headless textures are 4 x 4).
struct UiSkinTexture {
    const char* key;
    bool gameHandler;  // the game graphics handler (entries named by file path), else the GUI's
    uint32_t colour;
    uint32_t width;
    uint32_t height;
};

// Every skin key the game's controls use.
inline const std::vector<UiSkinTexture>& UiSkinTextures() {
    static const std::vector<UiSkinTexture> textures = {
        {"TEXTURE_GUI_TOP_BKGND", false, 0xFF6A4A2A, 256, 256},
        {"TEXTURE_GUI_BORDER_TOP", false, 0xFF8A5A30, 64, 32},
        {"TEXTURE_GUI_BORDER_BOTTOM", false, 0xFF845630, 64, 32},
        {"TEXTURE_GUI_BORDER_LEFT", false, 0xFF7E5230, 32, 64},
        {"TEXTURE_GUI_BORDER_RIGHT", false, 0xFF784E30, 32, 64},
        {"TEXTURE_GUI_TOP_LEFT", false, 0xFF9A6A3A, 64, 64},
        {"TEXTURE_GUI_TOP_RIGHT", false, 0xFF946438, 64, 64},
        {"TEXTURE_GUI_CAPTION", false, 0xFFE0D0A0, 32, 32},
        {"TEXTURE_GUI_CAPTION_MIDDLE", false, 0xFFD8C898, 32, 32},
        {"TEXTURE_GUI_BUTTON", false, 0xFF506070, 32, 32},
        {"TEXTURE_GUI_BUTTON_PRESSED", false, 0xFF405060, 32, 32},
        {"TEXTURE_GUI_BUTTON_MIDDLE", false, 0xFF5A6A7A, 32, 32},
        {"TEXTURE_GUI_BUTTON_PRESSED_MIDDLE", false, 0xFF4A5A6A, 32, 32},
        {"TEXTURE_GUI_CONTROL_BLUE", false, 0xFF2040A0, 32, 64},
        {"TEXTURE_GUI_CONTROL_BORDER", false, 0xFF303848, 32, 64},
        {"TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H", false, 0xFF343C4C, 32, 64},
        {"TEXTURE_GUI_BOX_BORDER_CORNERS", false, 0xFF605040, 64, 64},
        {"TEXTURE_GUI_BOX_BORDER_H", false, 0xFF645444, 64, 32},
        {"TEXTURE_GUI_BOX_BORDER_V", false, 0xFF685848, 32, 64},
        {"TEXTURE_GUI_LOGO_ORBELLA", false, 0xFFC0A060, 256, 128},
        {"data/textures/light_glow.tga", true, 0xFFFFFFFF, 64, 64},
    };
    return textures;
}

// The synthetic menu font: every printable glyph 16 texels wide and 32 high, codes 0 to 31 of
// width 0; 16 glyphs a row in a 256 x 512 texture.
inline constexpr uint32_t kUiGlyphWidth = 16;
inline constexpr uint32_t kUiGlyphHeight = 32;

// How the kit makes the skin files.
struct UiSkinOptions {
    bool sizedTextures = false;  // the implied sizes with a rim and a glow falloff (GL pictures)
    bool builtFont = false;      // the menu font from DejaVu Sans by the font builder
    std::set<std::string> omit;  // keys left out of the graphics scripts
};

namespace ui_kit_detail {

inline void PutLine(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

// RGBA bytes of a texture: the colour, with a rim a quarter darker when sized (so the pieces
// show their edges in the pictures), and a white-to-black falloff for the glow. The control
// border's textures are clear inside a 6-texel rim of their upper 51 rows, as the skin's are, so
// that what a control draws under its border shows through.
inline std::vector<uint8_t> TexturePixels(const UiSkinTexture& t, uint32_t w, uint32_t h,
                                          bool sized) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    const bool glow = t.gameHandler;
    const std::string key = t.key;
    const bool border = sized && key.rfind("TEXTURE_GUI_CONTROL_BORDER", 0) == 0;
    const bool ends = key == "TEXTURE_GUI_CONTROL_BORDER";
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            float factor = 1.0f;
            if (sized && glow) {
                const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
                factor = std::fmax(0.0f, 1.0f - 2.0f * std::sqrt(dx * dx + dy * dy));
            } else if (sized && (x < 2 || y < 2 || x + 2 >= w || y + 2 >= h)) {
                factor = 0.75f;
            }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(((t.colour >> 16) & 0xFF) * factor);
            p[1] = static_cast<uint8_t>(((t.colour >> 8) & 0xFF) * factor);
            p[2] = static_cast<uint8_t>((t.colour & 0xFF) * factor);
            p[3] = static_cast<uint8_t>(t.colour >> 24);
            const bool inside = y >= 6 && y < 45 && (!ends || (x >= 6 && x + 6 < w));
            if (border && inside) {
                p[3] = 0;
            }
        }
    }
    return rgba;
}

// The synthetic font's metrics file and texture (each glyph a block with a clear border).
inline bool WriteSyntheticFont(const std::string& metrics, const std::string& texture) {
    std::string bytes;
    font_builder_detail::PutU16(bytes, kUiGlyphHeight);
    for (uint32_t code = 0; code < 256; ++code) {
        font_builder_detail::PutU16(bytes, static_cast<uint16_t>((code % 16) * kUiGlyphWidth));
        font_builder_detail::PutU16(bytes, static_cast<uint16_t>((code / 16) * kUiGlyphHeight));
        font_builder_detail::PutU16(bytes, code < 32 ? 0 : kUiGlyphWidth);
    }
    WriteBytes(metrics, bytes);
    const int w = 16 * kUiGlyphWidth, h = 16 * kUiGlyphHeight;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool ink = x % kUiGlyphWidth >= 2 && x % kUiGlyphWidth < 14 &&
                             y % kUiGlyphHeight >= 4 && y % kUiGlyphHeight < 28;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = p[3] = ink ? 255 : 0;
        }
    }
    return stbi_write_tga(texture.c_str(), w, h, 4, rgba.data()) != 0;
}

// The menu font from DejaVu Sans. The glyph colour is made the coverage too (white ink on
// black), so that text blended ZERO / INVSRCCOLOR darkens only under the ink.
inline bool WriteDejaVuFont(const std::string& metrics, const std::string& texture) {
    BuiltFont font;
    std::string error;
    if (!BuildFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 32, 512}, &font, &error)) {
        return false;
    }
    for (size_t i = 0; i < font.rgba.size(); i += 4) {
        font.rgba[i] = font.rgba[i + 1] = font.rgba[i + 2] = font.rgba[i + 3];
    }
    return WriteBuiltFont(font, texture, metrics, &error);
}

}  // namespace ui_kit_detail

// The skin files in a temporary folder: "gui.vsc" and "gfx.vsc" with their textures and fonts.
class UiSkinFiles {
public:
    explicit UiSkinFiles(const UiSkinOptions& options = {}) {
        using namespace ui_kit_detail;
        std::string gui, gfx;
        PutLine(gui, kValueScriptHeaderLine);
        PutLine(gfx, kValueScriptHeaderLine);
        int index = 0;
        for (const UiSkinTexture& t : UiSkinTextures()) {
            const std::string file = "tex" + std::to_string(index++) + ".tga";
            const uint32_t w = options.sizedTextures ? t.width : 4;
            const uint32_t h = options.sizedTextures ? t.height : 4;
            const std::vector<uint8_t> rgba = TexturePixels(t, w, h, options.sizedTextures);
            ok_ = ok_ && stbi_write_tga(dir_.Path(file).c_str(), static_cast<int>(w),
                                        static_cast<int>(h), 4, rgba.data()) != 0;
            if (options.omit.count(t.key) == 0) {
                AddSection(t.gameHandler ? gfx : gui, t.key, "MIRN3D_GFX_TEXTURE", file);
            }
        }
        const bool font = options.builtFont
                              ? WriteDejaVuFont(dir_.Path("menu.fnt"), dir_.Path("menu.tga"))
                              : WriteSyntheticFont(dir_.Path("menu.fnt"), dir_.Path("menu.tga"));
        ok_ = ok_ && font;
        if (options.omit.count("FONT_MENU_FONT") == 0) {
            AddSection(gui, "FONT_MENU_FONT", "MIRN3D_GFX_FONT", "menu.fnt");
        }
        if (options.omit.count("FONT_MENU_TEXTURE") == 0) {
            AddSection(gui, "FONT_MENU_TEXTURE", "MIRN3D_GFX_TEXTURE", "menu.tga");
        }
        WriteBytes(dir_.Path("gui.vsc"), gui);
        WriteBytes(dir_.Path("gfx.vsc"), gfx);
    }

    bool Ok() const { return ok_ && dir_.Ok(); }
    const TempFolder& Folder() const { return dir_; }
    std::string Prefix() const { return dir_.Root() + "/"; }

private:
    static constexpr const char* kValueScriptHeaderLine = "# MIRN Software Value Script";

    static void AddSection(std::string& out, const std::string& key, const char* type,
                           const std::string& file) {
        using namespace ui_kit_detail;
        PutLine(out, "");
        PutLine(out, "[" + key + "]");
        PutLine(out, std::string("Type = ") + type);
        PutLine(out, "File = " + file);
    }

    TempFolder dir_;
    bool ok_ = true;
};

// A scripted UiHost over a device object: design size 1024 x 768, a settable GUI scale, mouse,
// buttons, keys and running time, the two graphics handlers loaded from the kit's skin files,
// the menu font entries and a string table built from text. Every public member may be changed
// (or nulled) by a test.
class UiTestHost : public UiGameSideHost {
public:
    static constexpr float kDesignWidth = 1024.0f;
    static constexpr float kDesignHeight = 768.0f;

    // GuiOwner.
    void GetGuiScale(float scale[4]) const override {
        scale[0] = kDesignWidth;
        scale[1] = kDesignHeight;
        scale[2] = sx;
        scale[3] = sy;
    }
    void GetGuiMousePos(int32_t* x, int32_t* y) const override {
        *x = mouseX;
        *y = mouseY;
    }
    bool IsGuiMouseButtonDown(int32_t button) const override { return buttons.count(button) != 0; }
    bool IsGuiKeyDown(uint32_t key) const override { return keys.count(key) != 0; }
    double GetTotalTime() const override { return time; }
    Mirn3D* GetMirn3D() override { return device; }

    // UiHost.
    GfxHandler* GetGuiGfxHandler() override { return guiGfx; }
    GfxHandler* GetGfxHandler() override { return gameGfx; }
    GfxEntry* GetMenuFont() override { return menuFont; }
    GfxEntry* GetMenuFontTexture() override { return menuFontTexture; }
    const StringTable* GetStringTable() override { return strings; }

    // UiHost, the options dialog's side: the options as fields, the sound parts as set by the
    // test, and the display-mode change and cursor handler recorded in the order called.
    int32_t GetOption(Option option) const override { return options[static_cast<size_t>(option)]; }
    void SetOption(Option option, int32_t value) override {
        options[static_cast<size_t>(option)] = value;
    }
    bool HasSoundDevice() override { return soundDevice; }
    SoundLibrary* GetSoundLibrary() override { return soundLibrary; }
    MusicStream* GetThemeStream() override { return themeStream; }
    CdAudioPlayer* GetCdPlayer() override { return cdPlayer; }
    void SetCdTrack(int32_t track) override { cdTrack = track; }
    const std::vector<DisplayMode>* GetDisplayModes() override { return &displayModes; }
    HRESULT ChangeDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t fullscreen,
                              int32_t multiSampleType, int32_t vsync) override {
        modeChanges.push_back({width, height, bpp, fullscreen, multiSampleType, vsync});
        return modeChangeResult;
    }
    intptr_t OnSetCursor() override {
        ++cursorCalls;
        return 0;
    }

    // Appends string-table entries ("key\r\n{\r\ntext\r\n}\r\n" each).
    void AddStrings(const std::string& text) {
        ownStrings_.AddFromText(text.data(), static_cast<uint32_t>(text.size()));
    }
    // S_OK when both scripts loaded.
    HRESULT Loaded() const { return loaded_; }
    // The skin key of a texture as the recording journal names it ("TEX3"), "" when unknown.
    std::string KeyOfTexture(const std::string& recordingName) const {
        const auto found = textureKeys_.find(recordingName);
        return found != textureKeys_.end() ? found->second : std::string();
    }

    float sx = 1.0f;
    float sy = 1.0f;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::set<int32_t> buttons;
    std::set<uint32_t> keys;
    double time = 0.0;
    Mirn3D* device = nullptr;
    GfxHandler* guiGfx = &ownGuiGfx_;
    GfxHandler* gameGfx = &ownGameGfx_;
    GfxEntry* menuFont = nullptr;
    GfxEntry* menuFontTexture = nullptr;
    const StringTable* strings = &ownStrings_;
    int32_t options[13] = {};
    bool soundDevice = false;
    SoundLibrary* soundLibrary = nullptr;
    MusicStream* themeStream = nullptr;
    CdAudioPlayer* cdPlayer = nullptr;
    int32_t cdTrack = 0;
    std::vector<DisplayMode> displayModes;
    std::vector<std::vector<int32_t>> modeChanges;  // the arguments of each change
    HRESULT modeChangeResult = S_OK;
    int cursorCalls = 0;

protected:
    // Loads the skin on the device (the derived host calls it once its device exists).
    void LoadSkin(Mirn3D* on, const UiSkinOptions& options) {
        device = on;
        files_ = std::make_unique<UiSkinFiles>(options);
        if (!files_->Ok() || FAILED(ownGuiGfx_.Init(on)) || FAILED(ownGameGfx_.Init(on))) {
            return;
        }
        const std::string prefix = files_->Prefix();
        const HRESULT gui = ownGuiGfx_.LoadScript((prefix + "gui.vsc").c_str(), prefix.c_str());
        const HRESULT gfx = ownGameGfx_.LoadScript((prefix + "gfx.vsc").c_str(), prefix.c_str());
        loaded_ = SUCCEEDED(gui) && SUCCEEDED(gfx) ? S_OK : E_FAIL;
        menuFont = ownGuiGfx_.Find("FONT_MENU_FONT");
        menuFontTexture = ownGuiGfx_.Find("FONT_MENU_TEXTURE");
        for (GfxHandler* handler : {&ownGuiGfx_, &ownGameGfx_}) {
            for (uint32_t i = 0; i < handler->GetCount(); ++i) {
                const GfxEntry* entry = handler->GetEntry(i);
                if (entry->GetTexture() != nullptr) {
                    textureKeys_[RecordingName(entry->GetTexture()->GetTexture())] =
                        entry->GetName().GetText();
                }
            }
        }
    }

    // Frees the skin's textures and fonts while the device still lives (the derived host's
    // destructor calls it).
    void ReleaseSkin() {
        menuFont = nullptr;
        menuFontTexture = nullptr;
        ownGuiGfx_.FreeAll();
        ownGameGfx_.FreeAll();
    }

private:
    std::unique_ptr<UiSkinFiles> files_;
    GfxHandler ownGuiGfx_;
    GfxHandler ownGameGfx_;
    StringTable ownStrings_;
    std::map<std::string, std::string> textureKeys_;
    HRESULT loaded_ = E_FAIL;
};

// The host on the recording device (tests/engine/render/render_test_device.h), with buffers
// large enough for a 1000-character text in one batch.
class RecordingUiHost : public UiTestHost {
public:
    explicit RecordingUiHost(const UiSkinOptions& options = {}) : gpu_(256, 256, 8192) {
        if (SUCCEEDED(gpu_.Created())) {
            LoadSkin(&gpu_.Object(), options);
        }
        gpu_.Journal().Clear();
    }
    ~RecordingUiHost() override { ReleaseSkin(); }
    RecordingJournal& Journal() { return gpu_.Journal(); }
    RecordingMirn3D& Gpu() { return gpu_; }

private:
    RecordingMirn3D gpu_;
};
