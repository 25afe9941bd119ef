// The update window's banner, pixel by pixel: the normal picture and the
// high-contrast one, painted by the painter at two scales, with the text in
// the same places; and the update window painting it in the theme the system
// gives, again when the system says its colours changed. Wine cannot switch
// high contrast on, so the program's import of SystemParametersInfoW is
// pointed at a stand-in that says what the test wants.
//
//   banner_test [--picture=FILE.bmp]
//
// --picture writes the update window as painted with high contrast on (the
// picture in docs/pictures/).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "shell/banner.h"
#include "shell/update_window.h"
#include "tests/windows/support/ui.h"
#include "ui/app.h"
#include "ui/canvas.h"
#include "ui/scale.h"
#include "ui/theme.h"

namespace {

using testsupport::Snapshot;

std::wstring g_picture;  // --picture: where the high-contrast window goes

// The banner's lines as the player reads them: the top of each line's
// character cell at 96 dpi, 16 high, from x = 10.
const int kLineTops[] = {10, 30, 70, 110, 150, 170};
constexpr int kCell = 16, kLeft = 10, kWidth = 512, kHeight = 193;

const std::wstring kBannerText =
    L"『蒼環トルヴェリン』をお買い求めいただき、まことありがとうございます。\r\n"
    L"このたびは、不具合により、お客様各位にご迷惑をおかけいたしました\r\n"
    L"本プログラムは『蒼環トルヴェリン』の不具合を修正するものです。\r\n"
    L"[アップデート開始] ボタンでアップデートを開始します。\r\n"
    L"※アップデート適用後、セーブデータは引き続き利用できますが、\r\n"
    L"　稀に表示の不具合などがみられることがあります。ご了承ください。";

constexpr COLORREF kWhite = RGB(255, 255, 255);

COLORREF GradientAt(int y, int h) { return RGB(0, 0, ((h - y) * 255) / h); }

Snapshot Painted(const ui::Scale& scale, const ui::Theme& theme) {
    ui::Canvas canvas(scale(kWidth), scale(kHeight));
    shell::PaintBanner(canvas, scale, theme);
    return Snapshot(canvas.Dc(), POINT{0, 0}, canvas.Width(), canvas.Height());
}

// Whether row y lies in a line's character cell.
bool InALine(int y, const ui::Scale& scale) {
    for (int top : kLineTops) {
        if (y >= scale(top) && y < scale(top) + scale(kCell)) return true;
    }
    return false;
}

// Every channel of `c` between those of `a` and `b`: a blend of the two at
// the glyphs' smoothed edges.
bool Between(COLORREF c, COLORREF a, COLORREF b) {
    const auto in = [](int v, int x, int y) { return v >= std::min(x, y) && v <= std::max(x, y); };
    return in(GetRValue(c), GetRValue(a), GetRValue(b)) && in(GetGValue(c), GetGValue(a), GetGValue(b)) &&
           in(GetBValue(c), GetBValue(a), GetBValue(b));
}

// The pixels the text covers whole, drawn in `text`: the same set in every
// picture of the same text, whatever the colours.
std::vector<bool> SolidText(const Snapshot& shot, COLORREF text) {
    std::vector<bool> solid;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) solid.push_back(shot.At(x, y) == text);
    }
    return solid;
}

// Solid text pixels per line of the banner.
std::vector<int> SolidPerLine(const Snapshot& shot, COLORREF text, const ui::Scale& scale) {
    std::vector<int> counts;
    for (int top : kLineTops) {
        int n = 0;
        for (int y = scale(top); y < scale(top) + scale(kCell); ++y) {
            for (int x = 0; x < shot.Width(); ++x) n += shot.At(x, y) == text;
        }
        counts.push_back(n);
    }
    return counts;
}

const ui::Scale kScales[] = {ui::Scale(96), ui::Scale(144)};

TEST(BannerPainter, TheTextIsTheLinesInReadingOrder) { EXPECT_EQ(shell::BannerText(), kBannerText); }

// White text on a blue gradient: each row one shade of blue but where the
// text covers it, the text only in the lines' cells and right of their edge.
TEST(BannerPainter, NormalPicture) {
    for (const ui::Scale& scale : kScales) {
        SCOPED_TRACE(scale.Dpi());
        const Snapshot shot = Painted(scale, ui::Theme{});
        const int w = shot.Width(), h = shot.Height();
        ASSERT_EQ(w, scale(kWidth));
        ASSERT_EQ(h, scale(kHeight));
        int outside = 0, notABlend = 0;
        for (int y = 0; y < h; ++y) {
            const COLORREF row = GradientAt(y, h);
            EXPECT_EQ(shot.At(w - 1, y), row) << "row " << y;
            for (int x = 0; x < w; ++x) {
                const COLORREF c = shot.At(x, y);
                if (c == row) continue;
                outside += !InALine(y, scale) || x < scale(kLeft);
                notABlend += !Between(c, row, kWhite);
            }
        }
        EXPECT_EQ(outside, 0) << "text outside the lines' cells";
        EXPECT_EQ(notABlend, 0) << "colours other than the row's blue, white and their blends";
        for (int n : SolidPerLine(shot, kWhite, scale)) EXPECT_GT(n, 50);
    }
}

// The system's colours: its background everywhere the text is not, the text
// in its text colour, the text covering exactly the pixels it covers in the
// normal picture.
TEST(BannerPainter, HighContrastPicture) {
    const ui::Theme themes[] = {
        {true, RGB(0, 0, 0), RGB(255, 255, 0)},      // yellow on black
        {true, RGB(255, 255, 255), RGB(0, 0, 0)},    // black on white
        {true, RGB(0, 0, 128), RGB(255, 255, 255)},  // white on a blue of the gradient's
    };
    for (const ui::Scale& scale : kScales) {
        const Snapshot normal = Painted(scale, ui::Theme{});
        for (const ui::Theme& theme : themes) {
            SCOPED_TRACE(std::to_string(scale.Dpi()) + " dpi, background " + std::to_string(theme.background));
            const Snapshot shot = Painted(scale, theme);
            ASSERT_EQ(shot.Width(), normal.Width());
            ASSERT_EQ(shot.Height(), normal.Height());
            int outside = 0, notABlend = 0;
            for (int y = 0; y < shot.Height(); ++y) {
                for (int x = 0; x < shot.Width(); ++x) {
                    const COLORREF c = shot.At(x, y);
                    if (c == theme.background) continue;
                    outside += !InALine(y, scale) || x < scale(kLeft);
                    notABlend += !Between(c, theme.background, theme.text);
                }
            }
            EXPECT_EQ(outside, 0) << "text outside the lines' cells, or no plain background";
            EXPECT_EQ(notABlend, 0) << "colours other than the theme's two and their blends";
            EXPECT_EQ(SolidText(shot, theme.text), SolidText(normal, kWhite)) << "the text moved";
            for (int n : SolidPerLine(shot, theme.text, scale)) EXPECT_GT(n, 50);
        }
    }
}

// Asked under Wine, which has no high contrast: off, with the system's colours.
TEST(SystemTheme, IsTheSystemsAnswer) {
    const ui::Theme theme = ui::SystemTheme();
    EXPECT_FALSE(theme.highContrast);
    EXPECT_EQ(theme.background, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(theme.text, GetSysColor(COLOR_WINDOWTEXT));
}

// --- The window asks the system ---------------------------------------------

// Points this program's import of a function at another for the life of the
// object: the code under test calls the system through that slot.
class ImportPatch {
public:
    ImportPatch(const wchar_t* dll, const char* function, FARPROC replacement) {
        original_ = GetProcAddress(GetModuleHandleW(dll), function);
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
            for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); slot->u1.Function; ++slot) {
                if (slot->u1.Function == reinterpret_cast<ULONG_PTR>(original_)) {
                    slot_ = &slot->u1.Function;
                    Write(reinterpret_cast<ULONG_PTR>(replacement));
                    return;
                }
            }
        }
    }
    ~ImportPatch() {
        if (slot_) Write(reinterpret_cast<ULONG_PTR>(original_));
    }
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    bool Applied() const { return slot_ != nullptr; }
    FARPROC Original() const { return original_; }

private:
    void Write(ULONG_PTR value) {
        DWORD old = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, old, &old);
    }
    FARPROC original_ = nullptr;
    decltype(IMAGE_THUNK_DATA::u1.Function)* slot_ = nullptr;
};

// What the stand-in says about high contrast, and how often it was asked.
bool g_highContrastOn = false;
int g_asked = 0;
using SystemParametersInfoFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT);
SystemParametersInfoFn g_systemParametersInfo = nullptr;

BOOL WINAPI StandInSystemParametersInfo(UINT action, UINT param, PVOID data, UINT winIni) {
    if (action != SPI_GETHIGHCONTRAST) return g_systemParametersInfo(action, param, data, winIni);
    ++g_asked;
    auto* contrast = static_cast<HIGHCONTRASTW*>(data);
    if (!contrast || contrast->cbSize != sizeof *contrast) return FALSE;
    contrast->dwFlags = HCF_AVAILABLE | (g_highContrastOn ? HCF_HIGHCONTRASTON : 0);
    contrast->lpszDefaultScheme = nullptr;
    return TRUE;
}

// The banner's canvas shows the high-contrast picture in the system's
// colours, or the gradient: read in its rightmost column, where no text is.
enum class Look { HighContrast, Gradient, Other };
Look LookOf(shell::UpdateWindow& window) {
    const ui::Canvas& canvas = window.banner->GetCanvas();
    const Snapshot shot(canvas.Dc(), POINT{0, 0}, canvas.Width(), canvas.Height());
    const int x = shot.Width() - 1, h = shot.Height();
    bool plain = true, gradient = true;
    for (int y = 0; y < h; ++y) {
        plain &= shot.At(x, y) == GetSysColor(COLOR_WINDOW);
        gradient &= shot.At(x, y) == GradientAt(y, h);
    }
    int text = 0;  // solid text in the system's text colour
    for (int y = 0; y < h; ++y) {
        for (int xx = 0; xx < shot.Width(); ++xx) text += shot.At(xx, y) == GetSysColor(COLOR_WINDOWTEXT);
    }
    if (plain && text > 300) return Look::HighContrast;
    return gradient ? Look::Gradient : Look::Other;
}

void WriteBmp(const std::wstring& path, const Snapshot& shot) {
    const int w = shot.Width(), h = shot.Height();
    const int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * h);
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;  // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    std::vector<char> row(static_cast<std::size_t>(stride));
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = shot.At(x, y);
            row[static_cast<std::size_t>(x * 3)] = static_cast<char>(GetBValue(c));
            row[static_cast<std::size_t>(x * 3 + 1)] = static_cast<char>(GetGValue(c));
            row[static_cast<std::size_t>(x * 3 + 2)] = static_cast<char>(GetRValue(c));
        }
        out.write(row.data(), stride);
    }
    ASSERT_TRUE(out.good()) << "cannot write the picture";
}

TEST(UpdateWindowBanner, FollowsTheSystemsThemeAndItsChanges) {
    ui::App().Initialize({L"BannerTestForm", L"BannerTestImage"});
    const ImportPatch patch(L"user32.dll", "SystemParametersInfoW",
                            reinterpret_cast<FARPROC>(&StandInSystemParametersInfo));
    ASSERT_TRUE(patch.Applied()) << "the program does not import SystemParametersInfoW";
    g_systemParametersInfo = reinterpret_cast<SystemParametersInfoFn>(reinterpret_cast<void*>(patch.Original()));

    shell::UpdateWindow window;
    EXPECT_EQ(window.banner->Caption(), kBannerText) << "the banner's window text, for screen readers";

    // Each change the system announces, and what it says about high
    // contrast afterwards: the banner is painted anew from what it says.
    const struct {
        UINT message;
        WPARAM what;
        bool on;
        Look look;
    } steps[] = {
        {WM_SYSCOLORCHANGE, 0, true, Look::HighContrast},
        {WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, false, Look::Gradient},
        {WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, true, Look::HighContrast},
        {WM_SYSCOLORCHANGE, 0, false, Look::Gradient},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.message) + (step.on ? " on" : " off"));
        g_highContrastOn = step.on;
        const int asked = g_asked;
        SendMessageW(window.Handle(), step.message, step.what, 0);
        EXPECT_EQ(g_asked, asked + 1) << "the system asked once";
        EXPECT_EQ(LookOf(window), step.look);
    }

    if (!g_picture.empty()) {
        g_highContrastOn = true;
        SendMessageW(window.Handle(), WM_SYSCOLORCHANGE, 0, 0);
        // Shown without its show handler, which would ask for a game folder.
        ShowWindow(window.Handle(), SW_SHOWNORMAL);
        RedrawWindow(window.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        ui::App().ProcessMessages();
        WriteBmp(g_picture, Snapshot(window.Handle()));
    }
    window.Close();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg.rfind(L"--picture=", 0) == 0) g_picture = arg.substr(10);
    }
    return RUN_ALL_TESTS();
}
