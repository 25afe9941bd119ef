#include "ui/app.h"

#include "ui/form.h"

namespace ui {

Application& App() {
    static Application app;
    return app;
}

// The manifest's common-controls dependency makes user32 load the themed
// controls through the activation context; importing comctl32 ourselves would
// let a planted copy beside SETUP.EXE load before the first line runs.
void Application::Initialize(const WindowClassNames& names) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    Form::RegisterWindowClass(instance, names.form);
    Image::RegisterWindowClass(instance, names.image);
}

void Application::Adopt(std::unique_ptr<Form> form) {
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void Application::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    while (!terminated_) HandleMessage();
}

void Application::Terminate() { PostQuitMessage(0); }

void Application::Dispatch(MSG& msg) {
    if (Form* form = Form::FromWindow(msg.hwnd); form && form->DialogKey(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void Application::HandleMessage() {
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        terminated_ = true;
        return;
    }
    Dispatch(msg);
}

void Application::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            continue;
        }
        Dispatch(msg);
    }
}

}  // namespace ui
