#include "install/Unit3.h"

TForm3* Form3 = nullptr;

namespace {

const win::FormDef<TForm3> kLayout = {
    .caption = L"インストール先不明",
    .border = win::Border::Dialog,
    .sizeOf = win::SizeOf::Client,
    .width = 418,
    .height = 175,
    .left = 1074,
    .top = 381,
    .onShow = &TForm3::FormShow,
    .controls =
        {
            {&TForm3::Label1, 8, 16, 399, 12, L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由"},
            {&TForm3::Label2, 8, 32, 381, 12, L"により、ここでインストール先フォルダを指定していただく必要がございます。"},
            {&TForm3::Label3, 8, 56, 213, 12, L"・[自動検索] では多少時間がかかります。"},
            {&TForm3::Label4, 8, 72, 375, 12, L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、"},
            {&TForm3::Label5, 16, 88, 177, 12, L"[手動設定] を行う必要があります。"},
            {&TForm3::Button1, 8, 112, 89, 33, L"自動検索", 0},
            {&TForm3::Button2, 120, 112, 91, 33, L"手動設定", 1},
            {&TForm3::Button3, 328, 112, 81, 33, L"終了", 2, &TForm3::Button3Click},
            {&TForm3::Label6, 8, 152, 4, 12, L""},
        },
};

}  // namespace

TForm3::TForm3() { Build(*this, kLayout); }

// Centred on every showing, from the outer size.
void TForm3::FormShow() {
    SetLeft((win::ScreenWidth() - Width()) / 2);
    SetTop((win::ScreenHeight() - Height()) / 2);
}

void TForm3::Button3Click() { Close(); }
