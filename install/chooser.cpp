/*
 * Runs the modal folder chooser of the manual selection. DirectoryChooser builds its controls from
 * kChooserLayout; Run moves the process into the start folder, and ShowFolder fills the tree, file
 * list, drive list and edit box from the process's current folder. Each navigation goes through
 * Open, which changes the current folder, stores it in the drive's "=D:" variable and shows the
 * folder again. items_ and letters_ map list rows back to paths and drive letters. SelectDirectory
 * runs the chooser in its own scope and, after a confirmed close, passes the edit box's text to
 * ForceDirectories.
 */
#include "install/chooser.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "install/drives.h"
#include "install/folders.h"
#include "os/sized_string.h"
#include "ui/form.h"
#include "ui/gdi.h"
#include "ui/message_dlg.h"
#include "ui/scale.h"

namespace install {
namespace {

std::wstring CurrentFolder() {
    // The process's current folder is the one source of what is shown: Run and Open change it,
    // then read it back through here.
    return os::SizedString([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

bool LessIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // Case-insensitive in the user's locale, so "a.txt" sorts before "B.txt" where an ordinal
    // compare would not; a failed compare returns 0 and counts as not less.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
}

// Names in a folder, folders or files, sorted as a user reads them.
std::vector<std::wstring> NamesIn(const std::wstring& folder, bool folders) {
    std::vector<std::wstring> names;
    std::wstring pattern = folder;
    // "C:\" already ends in a backslash and becomes "C:\*"; "C:\Games" becomes "C:\Games\*".
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const os::UniqueFind listing(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    // A folder that cannot be listed shows as empty rather than reporting an error.
    if (!listing) return names;
    do {
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::wstring name = entry.cFileName;
        // "." and ".." are dropped because the tree already shows the chain of parents itself.
        if (isFolder != folders || name == L"." || name == L"..") continue;
        names.push_back(name);
    } while (FindNextFileW(listing.get(), &entry));
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

// A drive's own current folder, kept the way the command processor keeps it
// (an environment variable "=D:"), so that going back to a drive returns to
// where the user was on it.
std::wstring RememberedFolder(wchar_t letter) {
    const wchar_t name[] = {L'=', letter, L':', L'\0'};
    wchar_t value[MAX_PATH];
    const DWORD got = GetEnvironmentVariableW(name, value, MAX_PATH);
    // The call returns 0 when the variable is unset and the needed size when it does not fit, so
    // both an unset and a truncated value fall back to the drive's root.
    if (got == 0 || got >= MAX_PATH) return DriveRoot(letter);
    return value;
}

void Remember(const std::wstring& folder) {
    // Only a drive-letter path is remembered; a path such as "\\server\share" has no drive
    // variable.
    if (folder.size() < 2 || folder[1] != L':') return;
    const wchar_t name[] = {L'=', base::AsciiUpper(folder[0]), L':', L'\0'};
    SetEnvironmentVariableW(name, folder.c_str());
}

// The one closed and the one open folder glyph of the tree, drawn rather
// than loaded: the program carries no images but its banner. Its points are
// pixels at 96 dpi from the corner (x, y).
void DrawFolderGlyph(HDC dc, int x, int y, bool open, const ui::Scale& scale) {
    const ui::UniqueBrush fill(CreateSolidBrush(RGB(0xF0, 0xD0, 0x60)));
    const ui::UniquePen pen(CreatePen(PS_SOLID, scale(1), RGB(0x80, 0x60, 0x00)));
    // The scopes are declared after the brush and pen, so they are destroyed first and deselect
    // both before the brush and pen themselves are deleted.
    const ui::SelectObjectScope selectBrush(dc, fill.get());
    const ui::SelectObjectScope selectPen(dc, pen.get());
    const auto polygon = [&](std::initializer_list<POINT> points) {
        std::vector<POINT> scaled;
        for (const POINT& p : points) scaled.push_back({x + scale(p.x), y + scale(p.y)});
        Polygon(dc, scaled.data(), static_cast<int>(scaled.size()));
    };
    // A closed folder is a 12 by 9 body with a tab at its top left; the open one adds a slanted
    // front flap that reaches x = 15.
    polygon({{0, 2}, {5, 2}, {6, 3}, {12, 3}, {12, 11}, {0, 11}});
    if (open) polygon({{0, 11}, {3, 6}, {15, 6}, {12, 11}});
}

class DirectoryChooser final : public ui::Form {
public:
    DirectoryChooser() {
        const ChooserLayout& layout = kChooserLayout;
        const auto label = [&](const ChooserLabel& l) {
            ui::Label* made = AddLabel(l.id, 0, 0, l.caption);
            // A label gets a zero-size rectangle at its corner, because a label takes the size of
            // its text.
            KeepPlace(made, RECT{l.corner.x, l.corner.y, l.corner.x, l.corner.y});
            return made;
        };
        CreateFrame(layout.caption, ui::Border::Dialog);
        KeepClientSize(layout.client.cx, layout.client.cy);

        ui::Label* nameLabel = label(layout.nameLabel);
        edit_ = AddEdit(layout.edit.id, RECT{}, layout.edit.caption, 0);
        KeepPlace(edit_, layout.edit.bounds);
        nameLabel->SetFocusControl(edit_);

        ui::Label* treeLabel = label(layout.treeLabel);
        // Both lists are drawn by their owner through these callbacks; the numbers are the tab
        // order.
        tree_ = AddListBox(layout.tree.id, RECT{}, 1, [this](const DRAWITEMSTRUCT& item) { DrawTreeItem(item); });
        KeepPlace(tree_, layout.tree.bounds);
        treeLabel->SetFocusControl(tree_);
        tree_->onOpen = [this] { OpenSelected(); };
        tree_->onBackspace = [this] { OpenParent(); };

        ui::Label* filesLabel = label(layout.filesLabel);
        files_ = AddListBox(layout.files.id, RECT{}, 2, [this](const DRAWITEMSTRUCT& item) { DrawFileItem(item); });
        KeepPlace(files_, layout.files.bounds);
        filesLabel->SetFocusControl(files_);
        files_->SetEnabled(false);

        ui::Label* drivesLabel = label(layout.drivesLabel);
        drives_ = AddComboBox(layout.drives.id, RECT{}, 3);
        const RECT& d = layout.drives.bounds;
        // The combo box's rectangle is as tall as its open list: 244 + 200 gives a bottom of 444.
        KeepPlace(drives_, RECT{d.left, d.top, d.right, d.top + layout.drivesDropHeight});
        drivesLabel->SetFocusControl(drives_);
        drives_->onChange = [this] { DriveChosen(); };

        const auto button = [&](const ChooserControl& b, int tabOrder, base::Callback<> onClick) {
            ui::Button* made = AddButton(b.id, RECT{}, b.caption, tabOrder, std::move(onClick));
            KeepPlace(made, b.bounds);
            return made;
        };
        ui::Button* ok = button(layout.ok, 4, [this] { Confirm(); });
        ui::Button* cancel = button(layout.cancel, 5, [this] { Close(); });
        button(layout.help, 6, [] { ShowHelp(); });
        SetDefaultButton(ok);
        cancelButton_ = cancel;
        activeControl_ = tree_;

        LayOut();
        CentreOnScreen();
    }

    // Shows the chooser at `start`; the chosen text when confirmed.
    bool Run(const std::wstring& start, std::wstring& chosen) {
        // An empty or unusable start leaves the current folder as it was, so the chooser opens
        // wherever the process already is.
        if (!start.empty() && SetCurrentDirectoryW(start.c_str())) Remember(CurrentFolder());
        ShowFolder(CurrentFolder());
        ShowModal();
        // accepted_ is set only by Confirm, so Cancel, Esc and the close box all end here with
        // false.
        if (!accepted_) return false;
        chosen = result_;
        return true;
    }

private:
    // The rows of the tree and of the file list at the window's scale.
    void OnLayOut() override {
        // At 144 dpi the 16-pixel rows become 24.
        tree_->SetItemHeight(DpiScale()(kChooserLayout.itemHeight));
        files_->SetItemHeight(DpiScale()(kChooserLayout.itemHeight));
    }

    struct TreeItem {
        std::wstring path;
        int level;
        bool open;  // the current folder and the folders above it
    };

    // Fills the tree (the path down to `folder`, then its subfolders), the
    // file list, the drive list and the edit box for `folder`.
    void ShowFolder(const std::wstring& folder) {
        folder_ = folder;
        std::vector<std::wstring> chain;
        // ParentFolder returns an empty path above a root, which ends the chain; after the reverse
        // it runs from the root down to `folder`.
        for (std::wstring p = folder; !p.empty(); p = ParentFolder(p)) chain.push_back(p);
        std::reverse(chain.begin(), chain.end());

        items_.clear();
        tree_->Clear();
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const std::wstring& path = chain[i];
            const std::wstring parent = i == 0 ? L"" : chain[i - 1];
            std::wstring name = path.substr(parent.size());
            // For "C:\Games\X" the names are "C:\", then "Games" (after "C:\"), then "X" once the
            // leading backslash of "\X" is dropped; the root keeps its whole path as its name.
            if (!name.empty() && name.front() == L'\\' && i > 0) name.erase(0, 1);
            AddTreeItem(path, name, static_cast<int>(i), true);
        }
        // The chain's items have levels equal to their index, so the last one is the current
        // folder and its subfolders are indented one level further.
        const int current = static_cast<int>(items_.size()) - 1;
        std::wstring base = folder;
        if (!base.empty() && base.back() != L'\\') base += L'\\';
        for (const std::wstring& name : NamesIn(folder, true)) {
            AddTreeItem(base + name, name, current + 1, false);
        }
        // Selecting the current folder means that opening the selection without moving simply
        // shows it again.
        tree_->SetSelected(current);

        files_->Clear();
        for (const std::wstring& name : NamesIn(folder, false)) files_->Add(name);

        FillDrives();
        edit_->SetCaption(folder.c_str());
        edit_->SelectAll();
    }

    void AddTreeItem(const std::wstring& path, const std::wstring& name, int level, bool open) {
        items_.push_back({path, level, open});
        // A row's data is its index in items_, which DrawTreeItem and OpenSelected use to find the
        // row's path and level.
        tree_->Add(name, static_cast<LPARAM>(items_.size() - 1));
    }

    void FillDrives() {
        drives_->Clear();
        letters_.clear();
        // A folder such as "\\server\share" yields a backslash, which matches no drive letter, so
        // no drive is selected.
        const wchar_t current = folder_.empty() ? L'\0' : base::AsciiUpper(folder_[0]);
        ForEachDrive(Drives::Present, [this, current](wchar_t letter) {
            letters_.push_back(letter);
            const int index = drives_->Add(DriveText(letter));
            if (letter == current) drives_->SetSelected(index);
            // Returning false goes on to the next drive, so every present drive is listed.
            return false;
        });
    }

    // "c: [LABEL]" for the disks whose label can be read without waiting on
    // a medium, "c:" for the others.
    static std::wstring DriveText(wchar_t letter) {
        // The letter is lowercased: 'C' gives "c:".
        std::wstring text{static_cast<wchar_t>(letter - L'A' + L'a'), L':'};
        const std::wstring root = DriveRoot(letter);
        const UINT type = GetDriveTypeW(root.c_str());
        // MAX_PATH + 1 is the largest volume name buffer GetVolumeInformationW documents.
        wchar_t label[MAX_PATH + 1] = {};
        if ((type == DRIVE_FIXED || type == DRIVE_RAMDISK) &&
            GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) &&
            label[0]) {
            text += L" [";
            text += label;
            text += L"]";
        }
        return text;
    }

    // Opening a folder makes it the process's current folder.
    void Open(const std::wstring& path) {
        if (!SetCurrentDirectoryW(path.c_str())) {
            MessageBeep(MB_ICONWARNING);
            // Showing the old folder again also reselects its drive after a failed drive choice.
            ShowFolder(folder_);  // back to what was shown: the drive list too
            return;
        }
        // The folder is read back from the system so that what is shown and remembered is its full
        // form.
        const std::wstring now = CurrentFolder();
        Remember(now);
        ShowFolder(now);
    }

    void OpenSelected() {
        const int index = tree_->Selected();
        if (index < 0) return;
        Open(items_[static_cast<std::size_t>(tree_->ItemData(index))].path);
    }

    // Up one folder; at a drive's root there is none.
    void OpenParent() {
        const std::wstring parent = ParentFolder(folder_);
        if (!parent.empty()) Open(parent);
    }

    void DriveChosen() {
        const int index = drives_->Selected();
        // No selection gives -1, and an index past letters_ names no drive.
        if (index < 0 || static_cast<std::size_t>(index) >= letters_.size()) return;
        const wchar_t letter = letters_[static_cast<std::size_t>(index)];
        if (!folder_.empty() && base::AsciiUpper(folder_[0]) == letter) {
            return;  // the drive shown already
        }
        const std::wstring remembered = RememberedFolder(letter);
        // The remembered folder may have been removed since; the drive's root is the fallback.
        if (DirectoryExists(remembered)) {
            Open(remembered);
        } else {
            Open(DriveRoot(letter));
        }
    }

    void Confirm() {
        const std::wstring text = edit_->Caption();
        // A missing folder is not created here: creation waits for SelectDirectory, after the
        // chooser is gone.
        if (!DirectoryExists(text)) {
            const auto answer = ui::MessageDlg(L"指定されたディレクトリが存在しません。作成しますか？",
                                               ui::DlgType::Confirmation, {ui::DlgButton::Yes, ui::DlgButton::No});
            if (answer != ui::DlgButton::Yes) return;
        }
        result_ = text;
        accepted_ = true;
        Close();
    }

    static void ShowHelp() {
        ui::MessageDlg(
            L"一覧のフォルダをダブルクリックすると、そのフォルダを開きます。"
            L"ディレクトリ名に直接入力することもできます。[OK] で決定します。",
            {ui::DlgButton::Ok});
    }

    void DrawTreeItem(const DRAWITEMSTRUCT& d) {
        // An item ID of -1 comes with an empty list and has no row to draw.
        if (d.itemID == static_cast<UINT>(-1)) return;
        const TreeItem& item = items_[static_cast<std::size_t>(d.itemData)];
        const bool selected = (d.itemState & ODS_SELECTED) != 0;
        FillRect(d.hDC, &d.rcItem, GetSysColorBrush(COLOR_WINDOW));
        const ui::Scale& s = DpiScale();
        // At level 2 and 96 dpi the glyph starts at 2 + 2 * 10 = 22 pixels, the text at 40, and
        // the highlight one pixel before the text.
        const int glyphLeft = d.rcItem.left + s(2 + item.level * kChooserLayout.indent);
        DrawFolderGlyph(d.hDC, glyphLeft, d.rcItem.top + s(1), item.open, s);
        const std::wstring text = tree_->ItemText(static_cast<int>(d.itemID));
        RECT textRect{glyphLeft + s(18), d.rcItem.top, d.rcItem.right, d.rcItem.bottom};
        SIZE extent{};
        GetTextExtentPoint32W(d.hDC, text.c_str(), static_cast<int>(text.size()), &extent);
        // The highlight covers only the text plus two pixels, clipped at the row's right edge.
        RECT mark{textRect.left - s(1), d.rcItem.top, std::min<LONG>(textRect.left + extent.cx + s(2), d.rcItem.right),
                  d.rcItem.bottom};
        if (selected) FillRect(d.hDC, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetBkMode(d.hDC, TRANSPARENT);
        SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        textRect.left += s(1);
        DrawTextW(d.hDC, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &mark);
    }

    void DrawFileItem(const DRAWITEMSTRUCT& d) {
        if (d.itemID == static_cast<UINT>(-1)) return;
        FillRect(d.hDC, &d.rcItem, GetSysColorBrush(COLOR_WINDOW));
        const std::wstring text = files_->ItemText(static_cast<int>(d.itemID));
        RECT textRect = d.rcItem;
        textRect.left += DpiScale()(3);
        SetBkMode(d.hDC, TRANSPARENT);
        // Files are drawn grey: the list is disabled and shows them only for reference.
        SetTextColor(d.hDC, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(d.hDC, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    ui::Edit* edit_ = nullptr;
    ui::ListBox* tree_ = nullptr;
    ui::ListBox* files_ = nullptr;
    ui::ComboBox* drives_ = nullptr;
    // Indexed by each tree row's data; rebuilt by every ShowFolder.
    std::vector<TreeItem> items_;
    // Parallel to the combo box's rows, in the order they were added.
    std::vector<wchar_t> letters_;
    // The folder on show, restored by Open when a change of folder fails.
    std::wstring folder_;
    std::wstring result_;
    bool accepted_ = false;
};

}  // namespace

bool SelectDirectory(std::wstring& directory) {
    std::wstring chosen;
    bool confirmed = false;
    {
        // The chooser sits in its own scope, so its window is destroyed before any folder is
        // created.
        DirectoryChooser chooser;
        confirmed = chooser.Run(directory, chosen);
    }
    directory = confirmed ? chosen : std::wstring();
    // A cancelled choice leaves `directory` empty and creates nothing.
    if (confirmed) ForceDirectories(directory);
    return confirmed;
}

}  // namespace install
