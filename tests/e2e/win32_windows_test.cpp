// The Win32 backend's two windows under wine on the test run's X display: their classes and
// styles, what their procedures make of the messages, hot keys, the clipboard, the tray icon and
// the monitors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/win32/menu_window.h"
#include "platform/win32/overlay_window.h"

namespace plinq::platform::win32 {
namespace {

// Most tests create a real window, send messages straight to its procedure and read the
// process-wide queues, flags and counters it fills. SendMessageW to a window of the same thread
// returns after the message is handled, so the results can be checked on the next line without a
// message loop. SetUp clears most of that shared state, since it outlasts a test. The last test
// needs no window: it opens the program file as data and reads its resources.
std::wstring class_of(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Reads at most 63 characters and the closing zero; a longer title would come back cut.
std::wstring title_of(HWND window) {
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

class Win32Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display for wine";
    platform = std::make_unique<Win32Platform>();
    // These globals belong to the process, not to a window, so a key or a request left by one test
    // would be seen by the next.
    OVERLAY_KEY_QUEUE.clear();
    MENU_KEY_QUEUE.clear();
    MENU_CHAR_QUEUE.clear();
    OVERLAY_WHEEL_DELTA = 0;
    MENU_WHEEL_DELTA = 0;
    OVERLAY_CURSOR = 0;
    for (auto* flag : {&OVERLAY_TOGGLE_REQUEST, &MENU_RIGHT_CLICK, &MENU_CLOSE_REQUEST, &MENU_HOTKEY_REQUEST,
                       &TRAY_SHOW_REQUEST, &TRAY_QUIT_REQUEST, &MENU_MOUSE_DOWN})
      flag->store(false);
  }

  // Unwraps the platform's general window type to reach hwnd() and the other Win32 members. The
  // cast is unchecked and relies on Win32Platform creating exactly this class; the same holds for
  // menu().
  std::unique_ptr<Win32OverlayWindow> overlay(const MonitorRect& rect = {0, 0, 640, 480}) {
    return std::unique_ptr<Win32OverlayWindow>(
        static_cast<Win32OverlayWindow*>(platform->create_overlay_window(rect).release()));
  }
  std::unique_ptr<Win32MenuWindow> menu() {
    return std::unique_ptr<Win32MenuWindow>(
        static_cast<Win32MenuWindow*>(platform->create_menu_window({100, 100, 580, 400}, "quorbel").release()));
  }

  // The windows are locals of the test bodies, so they are destroyed before the platform that made
  // them.
  std::unique_ptr<Win32Platform> platform;
};

TEST_F(Win32Windows, TheOverlayIsATopmostClickThroughLayeredPopUpThatIsNeverActivated) {
  auto window = overlay();
  HWND hwnd = window->hwnd();
  EXPECT_EQ(class_of(hwnd), L"plinq_native");
  EXPECT_EQ(title_of(hwnd), L"plinq native");
  // The mask drops the top four bits; in the rest the match is exact, so an extra style fails the
  // test as well as a missing one.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)) & 0x0FFFFFFF, 0x082800A8u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & (WS_POPUP | WS_CAPTION), DWORD{WS_POPUP});
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_NE(GetForegroundWindow(), hwnd) << "shown without activation";
  BYTE alpha = 0;
  DWORD flags = 0;
  // Opaque as a whole and with no colour key: 255 is full alpha, and LWA_ALPHA is the one flag
  // set.
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 255);
  EXPECT_EQ(flags, DWORD{LWA_ALPHA});

  // Interactive only while the transparent bit is clear; nothing else changes.
  const LONG_PTR before = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  window->set_overlay_interactive(true);
  EXPECT_TRUE(window->interactive());
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_EXSTYLE), before & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
  window->set_overlay_interactive(false);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_EXSTYLE), before);

  // The four numbers are edges, not a size: 10 to 330 and 20 to 260 make a window of 320 x 240.
  // The system's answer and the window's own are both checked.
  window->move_to({10, 20, 330, 260});
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(rect_of(r), (MonitorRect{10, 20, 330, 260}));
  EXPECT_EQ(window->rect(), (MonitorRect{10, 20, 330, 260}));
}

TEST_F(Win32Windows, TheOverlayProcedureQueuesKeysSumsTheWheelAndShowsTheAskedCursor) {
  auto window = overlay();
  HWND hwnd = window->hwnd();
  // Sent straight to the procedure, a key press is not translated, so no WM_CHAR follows it; the
  // one below is sent by hand.
  SendMessageW(hwnd, WM_KEYDOWN, 'A', 0);
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F10, 0);
  SendMessageW(hwnd, WM_CHAR, 'a', 0);
  EXPECT_EQ(OVERLAY_KEY_QUEUE.take(), (std::vector<uint32_t>{'A', VK_ESCAPE})) << "key presses only";
  // The wheel's distance is a signed number in the high 16 bits. The counter adds up, so -240 and
  // 120 leave -120 until someone takes it.
  SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
  SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(OVERLAY_WHEEL_DELTA.load(), -120);

  // WM_SETCURSOR carries the hit-test result in the low word and the mouse message in the high
  // one; this stands for a move over the client area.
  const LPARAM client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  OVERLAY_CURSOR = idc::SIZEALL;
  EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), client), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(idc::SIZEALL)));
  OVERLAY_CURSOR = 12345;  // no such cursor: none shown, still answered
  EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), client), TRUE);
  EXPECT_EQ(GetCursor(), nullptr);
  OVERLAY_CURSOR = 0;
  // With no cursor asked for, the answer has to equal what the default procedure gives for the
  // same message.
  EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), client),
            DefWindowProcW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), client));
}

TEST_F(Win32Windows, DestroyingTheOverlayEndsTheRunAtTheNextDrain) {
  auto window = overlay();
  // Proves that a drain says true while the window lives, so the false below comes from its
  // destruction.
  EXPECT_TRUE(platform->drain_messages());
  DestroyWindow(window->hwnd());
  EXPECT_FALSE(platform->drain_messages());
  EXPECT_FALSE(platform->drain_messages()) << "and stays ended";
}

TEST_F(Win32Windows, TheMenuIsAPopUpWithSystemMenuWhoseWholeAreaIsClient) {
  auto window = menu();
  HWND hwnd = window->hwnd();
  EXPECT_EQ(class_of(hwnd), L"plinq_menu");
  EXPECT_EQ(title_of(hwnd), L"quorbel");
  const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  // Compares just the styles named in `frame`, so a title bar, sizing border or maximize box would
  // fail, while bits such as WS_VISIBLE do not matter.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & frame, 0x800A0000u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)) & WS_EX_NOREDIRECTIONBITMAP,
            DWORD{WS_EX_NOREDIRECTIONBITMAP});
  EXPECT_TRUE(IsWindowVisible(hwnd));
  // Hit tests use screen coordinates. The window starts at (100, 100), so this point is 10 across
  // and 5 down, where a usual window has its caption.
  EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(110, 105)), HTCLIENT);

  // Closing only asks; the window stays.
  EXPECT_EQ(SendMessageW(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(MENU_CLOSE_REQUEST.load());
  EXPECT_TRUE(IsWindow(hwnd));

  window->set_rect({50, 60, 450, 360});
  EXPECT_EQ(window->rect(), (MonitorRect{50, 60, 450, 360}));
  window->move_to({70, 80});
  // Moving keeps the size: 400 x 300 at (50, 60) becomes 400 x 300 at (70, 80), which gives the
  // edges 470 and 380.
  EXPECT_EQ(window->rect(), (MonitorRect{70, 80, 470, 380}));
  window->set_topmost(true);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  window->set_topmost(false);
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  window->hide();
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // Shown again first, because the window was hidden just above and the next steps minimize and
  // restore it.
  window->show();
  window->minimize();
  EXPECT_TRUE(window->iconic());
  window->restore();
  EXPECT_FALSE(window->iconic());
}

TEST_F(Win32Windows, TheMenuProcedureFeedsTheQueuesAndFlags) {
  auto window = menu();
  HWND hwnd = window->hwnd();
  SendMessageW(hwnd, WM_KEYDOWN, VK_BACK, 0);
  SendMessageW(hwnd, WM_SYSKEYDOWN, 'X', 0);
  EXPECT_EQ(MENU_KEY_QUEUE.take(), (std::vector<uint32_t>{VK_BACK, 'X'})) << "system keys too";

  // Whole characters only: both halves of a surrogate pair are dropped.
  for (WPARAM c : {WPARAM{'a'}, WPARAM{0x0436}, WPARAM{0xD83D}, WPARAM{0xDE00}, WPARAM{8}, WPARAM{13}, WPARAM{0xFFFD}})
    SendMessageW(hwnd, WM_CHAR, c, 0);
  // Seven codes go in and five come out. Control characters such as 8 and 13 are kept, and so is
  // 0xFFFD, which lies outside the surrogate range.
  EXPECT_EQ(MENU_CHAR_QUEUE.take(), (std::vector<uint32_t>{'a', 0x0436, 8, 13, 0xFFFD}));

  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(MENU_MOUSE_DOWN.load());
  // While the window holds the capture, the release reaches it even if the pointer has left; the
  // release then gives the capture up.
  EXPECT_EQ(GetCapture(), hwnd);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(MENU_MOUSE_DOWN.load());
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(MENU_MOUSE_DOWN.load()) << "a release elsewhere never arrives";
  // Leaves no capture behind for the steps that follow, whatever the loss of focus did with it.
  ReleaseCapture();

  SendMessageW(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, 0);
  EXPECT_TRUE(MENU_RIGHT_CLICK.exchange(false));
  SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 360), 0);
  // Three notches of 120. The exchange reads the sum and sets it back to zero in one step.
  EXPECT_EQ(MENU_WHEEL_DELTA.exchange(0), 360);

  // Id 1 asks for the menu and id 2 for the overlay's toggle; after each, the other flag is
  // checked to be still clear.
  SendMessageW(hwnd, WM_HOTKEY, 1, 0);
  EXPECT_TRUE(MENU_HOTKEY_REQUEST.exchange(false));
  EXPECT_FALSE(OVERLAY_TOGGLE_REQUEST.load());
  SendMessageW(hwnd, WM_HOTKEY, 2, 0);
  EXPECT_TRUE(OVERLAY_TOGGLE_REQUEST.exchange(false));
  EXPECT_FALSE(MENU_HOTKEY_REQUEST.load());

  // For the tray's message the mouse event comes in the last argument: a move over the icon does
  // nothing, and a left release asks for the window.
  SendMessageW(hwnd, WM_TRAY, TRAY_ICON_ID, WM_MOUSEMOVE);
  EXPECT_FALSE(TRAY_SHOW_REQUEST.load());
  SendMessageW(hwnd, WM_TRAY, TRAY_ICON_ID, WM_LBUTTONUP);
  EXPECT_TRUE(TRAY_SHOW_REQUEST.exchange(false));
}

// Both messages of a click dispatched before the next frame: that frame sees the press and the
// one after it the release, on either window.
TEST_F(Win32Windows, APressReleasedBeforeTheFrameIsStillTheFramesPress) {
  struct Case {
    HWND hwnd;
    ButtonPresses& presses;
    std::atomic<bool>* held;  // the menu's; the overlay's button is polled
  };
  auto m = menu();
  auto o = overlay();
  for (const Case& k : {Case{m->hwnd(), MENU_MOUSE_PRESSES, &MENU_MOUSE_DOWN}, Case{o->hwnd(), OVERLAY_MOUSE_PRESSES, nullptr}}) {
    // SetUp does not reset the press counters, so an earlier click is cleared here.
    k.presses.clear();
    SendMessageW(k.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(k.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Both messages have been handled by now, so the held state alone would show no click at all.
    const bool held = k.held != nullptr && k.held->load();
    EXPECT_FALSE(held);
    // The recorded press makes the first answer true though the button is up. The second call,
    // given true, returns false for the release, and the third shows that the press was used up.
    EXPECT_TRUE(k.presses.frame_state(false, held));
    EXPECT_FALSE(k.presses.frame_state(true, held));
    EXPECT_FALSE(k.presses.frame_state(false, held)) << "one press, one frame";
  }
}

TEST_F(Win32Windows, TrayCommandsSetTheirRequests) {
  apply_tray_command(0);
  EXPECT_FALSE(TRAY_SHOW_REQUEST.load() || OVERLAY_TOGGLE_REQUEST.load() || TRAY_QUIT_REQUEST.load())
      << "a dismissed popup sets nothing";
  apply_tray_command(TRAY_CMD_OPEN);
  // Reads and clears in one step, so each command starts from clear flags.
  EXPECT_TRUE(TRAY_SHOW_REQUEST.exchange(false));
  apply_tray_command(TRAY_CMD_OVERLAY);
  EXPECT_TRUE(OVERLAY_TOGGLE_REQUEST.exchange(false));
  apply_tray_command(TRAY_CMD_QUIT);
  EXPECT_TRUE(TRAY_QUIT_REQUEST.exchange(false));
}

// Two windows compete for one combination. Hot keys are shared by the whole system, so the second
// window is refused until the first gives its own up.
TEST_F(Win32Windows, AHotKeyTakenElsewhereIsRefusedAndFreedAgainByUnregistering) {
  auto window = menu();
  auto other = menu();
  const uint32_t ctrl_shift = hotkey_mod::CONTROL | hotkey_mod::SHIFT;
  ASSERT_TRUE(window->register_hotkey(1, ctrl_shift | hotkey_mod::NOREPEAT, VK_F9));
  // Asked for without NOREPEAT and still refused: that flag is not part of what makes two
  // combinations the same.
  EXPECT_FALSE(other->register_hotkey(1, ctrl_shift, VK_F9)) << "another window holds it";
  EXPECT_TRUE(window->register_hotkey(1, ctrl_shift | hotkey_mod::NOREPEAT, VK_F9)) << "the same id again";
  // The same key with other modifiers is a different combination, so one window can hold both
  // under separate ids.
  EXPECT_TRUE(window->register_hotkey(2, hotkey_mod::ALT, VK_F9));
  window->unregister_hotkey(1);
  EXPECT_TRUE(other->register_hotkey(1, ctrl_shift, VK_F9));
}

TEST_F(Win32Windows, HeldModifiersFollowTheThreadsKeyState) {
  auto window = menu();
  // SetKeyboardState replaces the calling thread's key table, so the test can hold keys down
  // without real input.
  BYTE keys[256] = {};
  ASSERT_TRUE(SetKeyboardState(keys));
  EXPECT_EQ(window->held_modifiers(), 0u);
  // In this table the high bit, 0x80, means held down and the low bit, 0x01, means toggled.
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
  ASSERT_TRUE(SetKeyboardState(keys));
  EXPECT_EQ(window->held_modifiers(), hotkey_mod::CONTROL | hotkey_mod::SHIFT);
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0x01;  // toggled, not held
  keys[VK_MENU] = 0x80;
  ASSERT_TRUE(SetKeyboardState(keys));
  EXPECT_EQ(window->held_modifiers(), hotkey_mod::ALT);
  BYTE none[256] = {};
  // The table belongs to the thread, not the test, so the Alt set above would otherwise still
  // count as held in later tests.
  SetKeyboardState(none);
}

// With `with_text` false the clipboard is left emptied, which is how a test gets one that holds no
// text.
void put_clipboard(HWND owner, const std::wstring& text, bool with_text) {
  ASSERT_TRUE(OpenClipboard(owner));
  // Emptying also makes `owner` the clipboard's owner, which has to happen before data is set.
  EmptyClipboard();
  if (with_text) {
    // The clipboard takes movable memory. The size counts one more character for the closing zero,
    // and text.size() includes characters after an inner zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* p = static_cast<wchar_t*>(GlobalLock(block));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = L'\0';
    GlobalUnlock(block);
    // From here the system owns the block, so it is not freed.
    SetClipboardData(CF_UNICODETEXT, block);
  }
  // Only one window can have the clipboard open, so it must be closed before clipboard_text()
  // reads it.
  CloseClipboard();
}

TEST_F(Win32Windows, TheClipboardGivesItsTextUpToTheFirstNul) {
  auto window = menu();
  // The zero is added as a character of its own, because a string built from a literal would stop
  // there and lose "hidden".
  const std::wstring text = std::wstring(L"AB\u0416\xD83D\xDE00") + L'\0' + L"hidden";
  put_clipboard(window->hwnd(), text, true);
  EXPECT_EQ(window->clipboard_text(), std::u16string(u"AB\u0416\xD83D\xDE00"));
  put_clipboard(window->hwnd(), L"", false);
  EXPECT_EQ(window->clipboard_text(), u"") << "no text on the clipboard";
}

TEST_F(Win32Windows, TheTrayIconIsAddedOnceAndRemoved) {
  auto window = menu();
  window->add_tray_icon();
  EXPECT_TRUE(window->tray_icon_shown());
  // Adding again must leave the icon shown, and the single removal below must be enough to take it
  // away.
  window->add_tray_icon();
  EXPECT_TRUE(window->tray_icon_shown());
  window->remove_tray_icon();
  EXPECT_FALSE(window->tray_icon_shown());
  window->remove_tray_icon();  // without an icon: harmless
}

TEST_F(Win32Windows, MonitorsAndScaleComeFromTheSystem) {
  std::vector<MonitorRect> monitors = platform->monitors();
  ASSERT_FALSE(monitors.empty());
  const MonitorRect primary = platform->primary_monitor();
  // Windows puts the primary monitor's top left corner at the origin; other monitors are placed
  // around it.
  EXPECT_EQ(primary.left, 0);
  EXPECT_EQ(primary.top, 0);
  EXPECT_EQ(primary.width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_NE(std::find(monitors.begin(), monitors.end(), primary), monitors.end()) << "the primary one is listed";
  EXPECT_GT(platform->ui_scale(), 0.0f);
}

// The program file itself (as wine names the build's Unix path): its icon group 1 and the
// manifest that makes it per-monitor DPI aware (version 2).
TEST(Win32Program, CarriesItsIconAndItsDpiManifest) {
  std::wstring path(L"Z:");
  // Wine's Z: drive is the Unix root, so "/build/plinq" becomes "Z:\build\plinq".
  for (const char* c = PLINQ_PROGRAM; *c != 0; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  // Loaded as data: none of the program's code runs, and only its resources can be read.
  HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr) << "no program at " << PLINQ_PROGRAM;
  EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr) << "icon group 1";
  HRSRC manifest = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(program, manifest)));
  // A resource has no closing zero, so the length comes from its size. The copy also lets the
  // checks work without the mapped memory.
  const std::string xml(text, SizeofResource(program, manifest));
  // The search runs from the opening tag into the value, so PerMonitorV2 has to be the first
  // choice listed.
  EXPECT_NE(xml.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2<"),
            std::string::npos);
  EXPECT_NE(xml.find(">true/pm<"), std::string::npos) << "and the older form for systems before it";
  FreeLibrary(program);
}

}  // namespace
}  // namespace plinq::platform::win32
