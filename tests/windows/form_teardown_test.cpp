// A form taken apart while its window has the focus: the messages that
// destroying the window sends (the focus leaving the edit box, the
// deactivation, WM_DESTROY, WM_NCDESTROY) must find no C++ object behind the
// window, and must come while the form's members (the controls, the font)
// are still alive. A spy subclasses the form's window and its controls and
// checks both on every message it sees during the teardown.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/form.h"

namespace {

class Probe final : public ui::Form {
public:
    Probe() {
        CreateFrame(L"teardown", ui::Border::Dialog);
        SetClientSize(240, 120);
        edit = AddEdit(100, RECT{8, 8, 200, 30}, L"text", 0);
        AddButton(101, RECT{8, 40, 100, 66}, L"OK", 1, [] {});
        image = AddImage(102, RECT{120, 40, 152, 72});
        image->GetCanvas().FillRect(0, 0, 32, 32);
    }
    ui::Edit* edit = nullptr;
    ui::Image* image = nullptr;
};

struct Spy {
    std::map<HWND, WNDPROC> original;
    HWND form = nullptr;
    HFONT font = nullptr;  // the form's font, which its controls use
    bool tearingDown = false;
    std::set<std::pair<HWND, UINT>> seen;
    std::vector<std::string> faults;
};
Spy g_spy;

LRESULT CALLBACK SpyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const WNDPROC next = g_spy.original[hwnd];
    if (g_spy.tearingDown) {
        g_spy.seen.insert({hwnd, msg});
        if (ui::Form::FromWindow(g_spy.form) != nullptr)
            g_spy.faults.push_back("message " + std::to_string(msg) + " reached a form being taken apart");
        LOGFONTW font;
        if (GetObjectW(g_spy.font, sizeof font, &font) == 0)
            g_spy.faults.push_back("message " + std::to_string(msg) + " came after the form's font was deleted");
    }
    return CallWindowProcW(next, hwnd, msg, wp, lp);
}

void Watch(HWND hwnd) {
    g_spy.original[hwnd] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
}

TEST(FormTeardown, WindowGoesFirstAndNoLongerLeadsToTheForm) {
    // The toolkit's window classes take the names the program gives.
    ui::App().Initialize({L"TeardownTestForm", L"TeardownTestImage"});
    auto probe = std::make_unique<Probe>();
    probe->Show();
    ui::App().ProcessMessages();
    wchar_t className[32] = {};
    GetClassNameW(probe->Handle(), className, 32);
    EXPECT_STREQ(className, L"TeardownTestForm");
    ASSERT_EQ(GetFocus(), probe->edit->Handle()) << "the edit box must have the focus";
    ASSERT_EQ(ui::Form::FromWindow(probe->Handle()), probe.get());

    g_spy.form = probe->Handle();
    g_spy.font = reinterpret_cast<HFONT>(SendMessageW(probe->edit->Handle(), WM_GETFONT, 0, 0));
    ASSERT_NE(g_spy.font, nullptr);
    const HWND form = probe->Handle(), edit = probe->edit->Handle(), image = probe->image->Handle();
    for (HWND h : {form, edit, image}) Watch(h);

    g_spy.tearingDown = true;
    probe.reset();
    g_spy.tearingDown = false;

    EXPECT_FALSE(IsWindow(form));
    EXPECT_TRUE(g_spy.seen.count({edit, WM_KILLFOCUS})) << "the focus change reached the edit box";
    EXPECT_TRUE(g_spy.seen.count({form, WM_DESTROY}));
    EXPECT_TRUE(g_spy.seen.count({image, WM_NCDESTROY}));
    EXPECT_EQ(g_spy.faults, std::vector<std::string>{});
    LOGFONTW font;
    EXPECT_EQ(GetObjectW(g_spy.font, sizeof font, &font), 0) << "the font goes with the form";
}

}  // namespace
