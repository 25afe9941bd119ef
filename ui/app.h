// The application: the message loop and its nested passes, the main form whose
// closing ends the program, and the one place that shows an exception that
// left an event handler.
#pragma once

#include <windows.h>

#include <memory>
#include <new>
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

    // Creates a form; the first one created becomes the main form, whose
    // closing ends Run. `ref` points at the form before its constructor runs,
    // so code that runs during construction (the create handler) may use it;
    // it is null again when the constructor throws. The form lives until the
    // program ends.
    template <class F>
    void CreateForm(F*& ref) {
        void* const memory = ::operator new(sizeof(F));
        ref = static_cast<F*>(memory);
        try {
            new (memory) F();
        } catch (...) {
            ref = nullptr;
            ::operator delete(memory);
            throw;
        }
        Adopt(std::unique_ptr<Form>(ref));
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
