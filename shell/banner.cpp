/*
 * Holds the banner's six lines and their positions, and draws them two ways: as plain joined text
 * for the window text, and painted on a canvas at the window's scale.
 */
#include "shell/banner.h"

namespace shell {
namespace {

// One banner line: its vertical place and its text, both used unchanged by BannerText and
// PaintBanner.
struct BannerLine {
    int y;  // the top of its character cell, at 96 dpi
    const wchar_t* text;
};

const BannerLine kBanner[] = {
    {10, L"『蒼環トルヴェリン』をお買い求めいただき、まことありがとうございます。"},
    {30, L"このたびは、不具合により、お客様各位にご迷惑をおかけいたしました"},
    {70, L"本プログラムは『蒼環トルヴェリン』の不具合を修正するものです。"},
    {110, L"[アップデート開始] ボタンでアップデートを開始します。"},
    {150, L"※アップデート適用後、セーブデータは引き続き利用できますが、"},
    {170, L"　稀に表示の不具合などがみられることがあります。ご了承ください。"},
};

constexpr int kLeft = 10;        // every line's left edge, at 96 dpi
constexpr int kCellHeight = 16;  // the lines' character cell, at 96 dpi

}  // namespace

std::wstring BannerText() {
    std::wstring text;
    for (const BannerLine& line : kBanner) {
        // A separator goes only between lines, so the six lines give five CR LF pairs and no
        // trailing break.
        if (!text.empty()) text += L"\r\n";
        text += line.text;
    }
    return text;
}

void PaintBanner(ui::Canvas& canvas, const ui::Scale& scale, const ui::Theme& theme) {
    const int h = canvas.Height();
    const int w = canvas.Width();
    if (theme.highContrast) {
        canvas.SetBrushColor(theme.background);
        canvas.FillRect(0, 0, w, h);
    } else {
        for (int i = 0; i < h; ++i) {
            // One row per pixel, fading from 255 at the top row towards black. With h = 193, row 0
            // gets 255 and row 192 gets 255 / 193 = 1.
            const int blue = ((h - i) * 255) / h;
            canvas.SetBrushColor(RGB(0, 0, blue));
            canvas.FillRect(0, i, w, i + 1);
        }
    }
    canvas.SetTransparentText();
    canvas.SetFontHeight(scale(kCellHeight));
    canvas.SetFontColor(theme.highContrast ? theme.text : RGB(255, 255, 255));
    // Every position and the font height pass through `scale`, so the layout keeps its 96 dpi
    // proportions at any DPI.
    for (const BannerLine& line : kBanner) canvas.TextAt(scale(kLeft), scale(line.y), line.text);
}

}  // namespace shell
