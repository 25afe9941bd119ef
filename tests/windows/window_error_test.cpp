// A window, or a window class, that the system refuses: what the user is told
// says that a window cannot be made and carries the system's code, whose text
// the error box shows below it; never "out of memory".
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/windows/support/ui.h"
#include "ui/app.h"
#include "ui/error_box.h"
#include "ui/form.h"
#include "ui/window_error.h"

namespace {

const wchar_t kFormClass[] = L"WindowErrorTestForm";
const wchar_t kImageClass[] = L"WindowErrorTestImage";

class Probe final : public ui::Form {
public:
    explicit Probe(bool withImage) {
        CreateFrame(L"probe", ui::Border::Dialog);
        SetClientSize(200, 100);
        AddButton(100, RECT{8, 8, 100, 34}, L"OK", 0, [] {});
        if (withImage) AddImage(101, RECT{120, 8, 152, 40});
    }
};

struct Outcome {
    std::string thrown{};  // "" for nothing, else the exception's kind
    std::string message{};
    DWORD code = 0;
    std::wstring boxText{};  // what the error box says
};

Outcome OutcomeOf(const std::function<void()>& step) {
    try {
        step();
        return {};
    } catch (const ui::ECreateWindowError& e) {
        return {"ECreateWindowError", e.message(), e.systemError(), ui::ErrorBoxText(ui::CurrentError())};
    } catch (const std::bad_alloc&) {
        return {"bad_alloc"};
    } catch (const std::exception& e) {
        return {"another exception", e.what()};
    }
}

void RegisterFormClass() { ui::Form::RegisterWindowClass(GetModuleHandleW(nullptr), kFormClass); }
void RegisterImageClass() { ui::Image::RegisterWindowClass(GetModuleHandleW(nullptr), kImageClass); }
void UnregisterClass(const wchar_t* name) {
    if (!UnregisterClassW(name, GetModuleHandleW(nullptr))) throw std::runtime_error("cannot unregister the class");
}

// A window of a class that is not registered: Windows says
// ERROR_CANNOT_FIND_WND_CLASS, Wine ERROR_CLASS_DOES_NOT_EXIST.
const std::set<DWORD> kNoSuchClass = {ERROR_CANNOT_FIND_WND_CLASS, ERROR_CLASS_DOES_NOT_EXIST};

TEST(WindowError, CarriesTheSystemsCodeOfTheCallThatFailed) {
    ui::App().Initialize({kFormClass, kImageClass});
    const struct {
        const char* what;
        std::function<void()> step;
        std::set<DWORD> codes;  // the system's codes for it; empty: nothing thrown
    } cases[] = {
        {"both classes registered: the form is made", [] { Probe probe(true); }, {}},
        {"the form's class registered again", RegisterFormClass, {ERROR_CLASS_ALREADY_EXISTS}},
        {"the image's class registered again", RegisterImageClass, {ERROR_CLASS_ALREADY_EXISTS}},
        {"the form's class gone",
         [] {
             UnregisterClass(kFormClass);
             try {
                 Probe probe(false);
             } catch (...) {
                 RegisterFormClass();
                 throw;
             }
         },
         kNoSuchClass},
        {"the image's class gone: the control cannot be made",
         [] {
             UnregisterClass(kImageClass);
             try {
                 Probe probe(true);
             } catch (...) {
                 RegisterImageClass();
                 throw;
             }
         },
         kNoSuchClass},
        {"both registered again: the form is made", [] { Probe probe(true); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome got = OutcomeOf(c.step);
        if (c.codes.empty()) {
            EXPECT_EQ(got.thrown, "") << got.message;
            continue;
        }
        EXPECT_EQ(got.thrown, "ECreateWindowError") << got.message;
        EXPECT_EQ(got.message, "ウィンドウを作成できません");
        EXPECT_EQ(c.codes.count(got.code), 1u) << "the code carried: " << got.code;
        const std::wstring systemLine = testsupport::SystemMessageLine(got.code);
        EXPECT_NE(systemLine, L"") << "the system has a text for " << got.code;
        EXPECT_EQ(got.boxText, L"ウィンドウを作成できません.\n" + systemLine);
    }
}

}  // namespace
