// A window's layout as a constant table, written by hand beside the form's
// code: caption, frame and size, then each control's kind, place, size,
// caption, tab order and click handler. A form class keeps one FormDef of
// itself; Form::Build creates the window and its controls from it, binds each
// control to the member that names it and each click to the member handler.
// The table holds no position: every form centres itself before it shows.
#pragma once

#include <variant>
#include <vector>

namespace ui {

class Button;
class Label;
class Image;

enum class Border {
    Sizeable,  // resizable frame, system menu, minimise, maximise and close boxes
    Dialog,    // fixed dialog frame, title bar with close box only
};

// Whether FormDef's width and height are the outer size (frame and title bar
// included) or the client area.
enum class SizeOf { Outer, Client };

template <class F>
struct ControlDef {
    // The member that names the control; its type gives the control's kind.
    std::variant<Button * F::*, Label * F::*, Image * F::*> member;
    int left, top, width, height;  // client coordinates, pixels at 96 dpi, never scaled
    const wchar_t* caption = L"";
    int tabOrder = -1;               // -1: not in the tab order
    void (F::*onClick)() = nullptr;  // buttons only
};

template <class F>
struct FormDef {
    const wchar_t* caption;
    Border border;
    SizeOf sizeOf;
    int width, height;
    void (F::*onCreate)() = nullptr;  // runs inside construction
    void (F::*onShow)() = nullptr;    // runs on every showing, before the window is visible
    std::vector<ControlDef<F>> controls;
};

}  // namespace ui
