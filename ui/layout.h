// A window's layout as a constant table, written by hand beside the form's
// code: caption, frame and client size, then each control's kind, ID, place,
// size, caption, tab order and click handler, all lengths in pixels at 96 dpi.
// A form class keeps one FormDef of itself; Form::Build creates the window and
// its controls from it, binds each control to the member that names it and
// each click to the member handler, and lays them out at the window's scale
// (ui/scale.h), again at every change of DPI. The table holds no position:
// every form centres itself before it shows.
#pragma once

#include <variant>
#include <vector>

namespace ui {

class Button;
class Label;
class Image;

// Controls' IDs (what GetDlgItem and WM_COMMAND name a control by; the tests
// find controls by them) start here, above IDOK (1) and IDCANCEL (2), so that
// no keyboard translation of the system's can ever pass for a click on one of
// ours. Each window's IDs are its own, one per control.
inline constexpr int kFirstControlId = 100;

enum class Border {
    Sizeable,  // resizable frame, system menu, minimise, maximise and close boxes
    Dialog,    // fixed dialog frame, title bar with close box only
};

template <class F>
struct ControlDef {
    // The member that names the control; its type gives the control's kind.
    std::variant<Button * F::*, Label * F::*, Image * F::*> member;
    int id;                        // from kFirstControlId
    int left, top, width, height;  // client coordinates; a label takes the size of its text
    const wchar_t* caption = L"";
    int tabOrder = -1;               // -1: not in the tab order
    void (F::*onClick)() = nullptr;  // buttons only
};

template <class F>
struct FormDef {
    const wchar_t* caption;
    Border border;
    // The client area: a thicker frame makes the window larger, never the
    // client area smaller.
    int width, height;
    void (F::*onCreate)() = nullptr;  // runs inside construction
    void (F::*onShow)() = nullptr;    // runs on every showing, before the window is visible
    // Runs when the system's colours or its high-contrast theme change: what
    // the form paints itself is painted again.
    void (F::*onColoursChange)() = nullptr;
    std::vector<ControlDef<F>> controls;
};

}  // namespace ui
