// The error box: its text and caption rules in-process, and the box itself as
// the user sees it, read from outside the program that shows it (the probe,
// copied under the file names whose captions are checked).
#include "ui/error_box.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "base/exception.h"
#include "os/unicode.h"
#include "payload/decoder.h"
#include "tests/windows/support/files.h"
#include "tests/windows/support/process.h"
#include "tests/windows/support/setup_exe.h"
#include "tests/windows/support/ui.h"

namespace {

using namespace testsupport;

// Set by wmain before any test runs; ShowAndRead copies this file once for each case, so it must
// name an existing executable.
std::wstring g_probe;  // the probe program, from the command line

// Only the last path component counts, whichever separator is used: it is cut at its first dot,
// and its first character is kept while the rest is lower-cased, full-width letters included. For
// example, "Patch.Tool.V2.EXE" gives "Patch", and dots in a folder name are ignored. A name that
// starts with a dot gives an empty title, and a name without a dot is kept whole.
TEST(ErrorBox, TitleIsTheFileNameUpToItsFirstDotLowerCasedAfterTheFirstCharacter) {
    const struct {
        const wchar_t* path;
        const wchar_t* title;
    } cases[] = {
        {L"C:\\Games\\SETUP.EXE", L"Setup"},
        {L"setup.exe", L"setup"},
        {L"D:\\dl\\Patch.Tool.V2.EXE", L"Patch"},
        {L"C:\\dir.with.dots\\UPDATE", L"Update"},
        {L"E:\\ＡＢＣ.exe", L"Ａｂｃ"},
        {L"C:\\ダウンロード\\アップデート.exe", L"アップデート"},
        {L"Z:/unix/style/INSTALL.EXE", L"Install"},
        {L"C:\\x\\.hidden", L""},
        {L"X", L"X"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ApplicationTitleFromPath(c.path), c.title) << os::Narrow(c.path);
}

// The last character is compared with '.', and a full stop is added only when it is greater. So
// "。" and other characters above ASCII get one, as do '2' and '/'. '!' and '-' do not, and a
// trailing '.' is not greater, so it is not doubled. An empty message stays empty.
TEST(ErrorBox, TextGetsAFullStopWhenItsLastCharacterSortsAfterOne) {
    const struct {
        const char* message;
        const wchar_t* text;
    } cases[] = {
        {"圧縮データが壊れています", L"圧縮データが壊れています."},
        {"終わり。", L"終わり。."},
        {"Disk full", L"Disk full."},
        {"Disk full.", L"Disk full."},
        {"version 2", L"version 2."},  // '2' sorts after '.'
        {"path/", L"path/."},          // so does '/'
        {"really!", L"really!"},       // '!' does not
        {"a-", L"a-"},
        {"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ErrorBoxText(c.message), c.text) << c.message;
}

// CurrentError is called inside the catch, so it reads the exception being handled. The fallback
// string makes a lambda that throws nothing fail visibly. Known types get fixed texts, other
// std::exception types add what() in parentheses, and a thrown non-exception gets the plain text.
TEST(ErrorBox, MessagesForEachKindOfException) {
    const auto message = [](auto&& raise) {
        try {
            raise();
        } catch (...) {
            return ui::CurrentError().message;
        }
        return std::string("(nothing thrown)");
    };
    EXPECT_EQ(message([] { throw base::Exception("ファイル C:\\x を作成できません"); }),
              "ファイル C:\\x を作成できません");
    EXPECT_EQ(message([] { throw payload::ECorruptData(); }), "圧縮データが壊れています");
    EXPECT_EQ(message([] { throw std::bad_alloc(); }), "メモリが不足しています");
    EXPECT_EQ(message([] { throw std::runtime_error("boom"); }), "予期しないエラーが発生しました (boom)");
    EXPECT_EQ(message([] { throw 42; }), "予期しないエラーが発生しました");
}

// What the exception carries for the lines below the message: its advice, or
// else the system's text for its code; both where the advice goes below the
// system's text; nothing for neither.
TEST(ErrorBox, SecondLineFromTheAdviceOrTheSystemErrorCode) {
    // With null advice, the system's text for the code becomes the second line. Each code must
    // also come back as one line with no CR or LF, since the box joins the lines with a single
    // "\n".
    for (DWORD code : {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_SHARING_VIOLATION, ERROR_FILE_EXISTS,
                       ERROR_FILENAME_EXCED_RANGE}) {
        SCOPED_TRACE(code);
        const std::wstring line = SystemMessageLine(code);
        ASSERT_FALSE(line.empty()) << "the system has a text for it";
        EXPECT_EQ(ui::SystemErrorLine(code), line);
        EXPECT_EQ(ui::ErrorBoxText(ui::ErrorReport{"ストリームへの書き込みエラー", code, nullptr}),
                  L"ストリームへの書き込みエラー.\n" + line);
        EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos);
    }
    EXPECT_EQ(ui::ErrorBoxText(ui::ErrorReport{"ファイル C:\\x を作成できません", ERROR_SHARING_VIOLATION,
                                               "ゲームを終了してください。"}),
              L"ファイル C:\\x を作成できません.\nゲームを終了してください。")
        << "the advice takes the place of the system's text";
    EXPECT_EQ(ui::ErrorBoxText(ui::ErrorReport{"ファイル C:\\x を作成できません", ERROR_PATH_NOT_FOUND,
                                               "フォルダを選んでください。", base::AdvicePlace::BelowSystemLine}),
              L"ファイル C:\\x を作成できません.\n" + SystemMessageLine(ERROR_PATH_NOT_FOUND) +
                  L"\nフォルダを選んでください。")
        << "the advice below the system's text";
    EXPECT_EQ(ui::ErrorBoxText(ui::ErrorReport{"x", 0, "y", base::AdvicePlace::BelowSystemLine}), L"x.\ny")
        << "no system line for no code";
    EXPECT_EQ(ui::ErrorBoxText(ui::ErrorReport{"圧縮データが壊れています", 0, nullptr}), L"圧縮データが壊れています.");
    EXPECT_EQ(ui::SystemErrorLine(0), L"");
    EXPECT_EQ(ui::SystemErrorLine(0x7FFF0001), L"") << "a code the system has no text for";
    // What an exception carries reaches the report.
    try {
        throw base::Exception("x", ERROR_DISK_FULL, "y", base::AdvicePlace::BelowSystemLine);
    } catch (...) {
        const ui::ErrorReport r = ui::CurrentError();
        EXPECT_EQ(r.message, "x");
        EXPECT_EQ(r.systemError, DWORD(ERROR_DISK_FULL));
        EXPECT_STREQ(r.advice, "y");
        EXPECT_EQ(int(r.advicePlace), int(base::AdvicePlace::BelowSystemLine));
    }
}

// text is compared exactly, including the full stop ErrorBoxText adds. caption must be what
// ApplicationTitleFromPath makes of fileName.
struct BoxCase {
    const wchar_t* fileName;  // the probe is copied under this name
    std::wstring args;
    const wchar_t* caption;
    std::wstring text;
    bool fromHandler;  // false: during start-up, before any window
};

// The dialog class "#32770" is the system's standard dialog class, and the one OK button and the
// red icon must match what the user sees. Each failed ASSERT returns early, so the probe is left
// for ChildProcess to deal with.
void ShowAndRead(const BoxCase& c) {
    ScratchFolder dir;
    const std::wstring exe = dir / c.fileName;
    ASSERT_TRUE(CopyFileW(g_probe.c_str(), exe.c_str(), FALSE));
    ChildProcess probe(exe, c.args);

    HWND box = WaitForWindow(probe.Id(), c.caption);
    ASSERT_TRUE(box) << "no box captioned " << os::Narrow(c.caption);
    EXPECT_EQ(ClassOf(box), L"#32770");
    const MessageBoxView view = ReadMessageBox(box);
    EXPECT_EQ(view.text, c.text);
    EXPECT_EQ(view.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(WaitForIconHue(box), IconHue::Red) << "the stop icon";
    // The probe activates "Probe main" before posting WM_APP, so the box must be owned by it.
    // "Probe other" is inactive, yet it must still be disabled.
    if (c.fromHandler) {
        HWND main = FindWindowOf(probe.Id(), L"Probe main");
        HWND other = FindWindowOf(probe.Id(), L"Probe other");
        ASSERT_TRUE(main && other);
        EXPECT_EQ(view.owner, main) << "owned by the active window";
        EXPECT_FALSE(IsWindowEnabled(main));
        EXPECT_FALSE(IsWindowEnabled(other)) << "every window of the program is disabled while the box shows";
    } else {
        EXPECT_EQ(view.owner, nullptr);
    }

    // The probe stays blocked in RunGuarded until the box closes, so OK must be clicked before
    // waiting for its exit code.
    ClickButton(box, IDOK);
    EXPECT_EQ(probe.WaitForExit(), 0u) << "10+: the box did not come from RunGuarded, or windows stayed disabled";
}

// The probe splits args like a command line, so the quotes keep text with spaces as one argument.
// The 112 in the last case must equal ERROR_DISK_FULL, because the expected second line is that
// code's system text.
TEST(ErrorBox, ShownOverTheProgramWithItsCaptionTextAndIcon) {
    const BoxCase cases[] = {
        {L"SETUP.EXE", L"handler corrupt", L"Setup", L"圧縮データが壊れています.", true},
        {L"Patch.Tool.EXE", L"handler oom", L"Patch", L"メモリが不足しています.", true},
        {L"アップデート.exe", L"handler message \"Disk full.\"", L"アップデート", L"Disk full.", true},
        {L"SETUP.EXE", L"startup message \"ファイル C:\\x\\GAME.EXE を作成できません\"", L"Setup",
         L"ファイル C:\\x\\GAME.EXE を作成できません.", false},
        {L"SETUP.EXE", L"handler message \"ストリームへの書き込みエラー\" 112", L"Setup",
         L"ストリームへの書き込みエラー.\n" + SystemMessageLine(ERROR_DISK_FULL), true},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(os::Narrow(c.fileName) + " " + os::Narrow(c.args));
        ShowAndRead(c);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // InitGoogleTest runs first, so it can remove gtest's own flags from argv before the probe
    // path is taken from it.
    testing::InitGoogleTest(&argc, argv);
    g_probe = PathArguments(argc, argv, 1, "error_box_test PROBE_EXE")[0];
    return RUN_ALL_TESTS();
}
