// The application: the message loop and its nested passes, the main form whose
// closing ends the program, and the one place that shows an exception that
// left an event handler.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

namespace ui {

class Form;

// The program's names for the toolkit's window classes, of at most 31
// characters each. Held, not copied: they must live as long as the program.
struct WindowClassNames {
    const wchar_t* form;   // the frame of every form
    const wchar_t* image;  // image controls
};

class Application {
public:
    // Registers the window classes under the program's names; call once
    // before the first form.
    void Initialize(const WindowClassNames& names);

    // Creates a form of type F from `args` and returns it once its
    // constructor (the create handler included) has run; the first form
    // created becomes the main form, whose closing ends Run. A constructor
    // that throws leaves nothing behind. The form lives until the program ends.
    template <class F, class... Args>
    F& CreateForm(Args&&... args) {
        auto form = std::make_unique<F>(std::forward<Args>(args)...);
        F& created = *form;
        Adopt(std::move(form));
        return created;
    }

    // Shows the main form and dispatches messages until it is closed.
    void Run();
    // Waits for one message and dispatches it.
    void HandleMessage();
    // Dispatches every message waiting in the queue, then returns.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }
    Form* MainForm() const { return mainForm_; }
    // The form shown modally most recently and still showing; null for none.
    // Dialogs made meanwhile (messages, the directory chooser) belong to it.
    Form* ModalForm() const { return modal_.empty() ? nullptr : modal_.back(); }

private:
    friend class Form;
    void Adopt(std::unique_ptr<Form> form);
    void Dispatch(MSG& msg);

    std::vector<std::unique_ptr<Form>> forms_;
    Form* mainForm_ = nullptr;
    std::vector<Form*> modal_;
    bool terminated_ = false;
};

Application& App();

}  // namespace ui
