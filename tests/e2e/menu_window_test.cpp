// The X11 menu window under a real X server with a window manager: its place, focus and task-bar
// entry, showing, hiding, minimising and moving, and its input (typed through XTest) in the
// process-wide queues.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "e2e/x_probe.h"
#include "e2e/xvfb.h"
#include "platform/input.h"
#include "platform/platform.h"

namespace plinq {
namespace {

constexpr int W = 1024, H = 768;
constexpr platform::MonitorRect START{100, 80, 580, 380};

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class MenuWindowTest : public ::testing::Test {
 protected:
  // Once per process: the hot-key cases share the window.
  static void SetUpTestSuite() {
    if (system != nullptr || !e2e::start_xvfb(W, H) || !e2e::start_window_manager()) return;
    probe = new e2e::XProbe();
    system = platform::create_platform().release();
    menu = system->create_menu_window(START, "quorbel").release();
    id = probe->find_window("quorbel", 30.0);
  }

  void SetUp() override {
    if (system == nullptr) GTEST_SKIP() << "Xvfb or openbox is not installed";
    ASSERT_NE(id, 0u) << "the menu window never became viewable";
    // Every case starts from a shown, focused window at its first place.
    menu->show();
    menu->restore();
    menu->set_rect(START);
    menu->bring_to_front();
    ASSERT_TRUE(drain_until([] { return probe->focused_window() == id; }));
    drain();
    MENU_KEY_QUEUE.clear();
    MENU_CHAR_QUEUE.clear();
    MENU_WHEEL_DELTA = 0;
    MENU_MOUSE_DOWN = false;
    MENU_RIGHT_CLICK = false;
    MENU_CLOSE_REQUEST = false;
  }

  // Events reach the backend only through the drain; the window manager answers in its time,
  // which on a busy machine can be long.
  static bool drain_until(const std::function<bool()>& done, double seconds = 30.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      probe->sync();
      system->drain_messages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static void drain() {
    drain_until([] { return false; }, 0.2);
  }

  static inline e2e::XProbe* probe = nullptr;
  static inline platform::Platform* system = nullptr;
  static inline platform::MenuWindow* menu = nullptr;
  static inline unsigned long id = 0;
};

TEST_F(MenuWindowTest, AppearsAtItsRectangleFocusedWithATaskBarEntryAndAnIcon) {
  EXPECT_EQ(probe->geometry(id), (std::vector<int>{100, 80, 480, 300}));
  EXPECT_EQ(menu->rect(), START);
  EXPECT_TRUE(probe->accepts_focus(id));
  EXPECT_EQ(probe->focused_window(), id);
  EXPECT_FALSE(has(probe->wm_states(id), "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_EQ(probe->wm_class(id), "plinq_menu");
  // Width, height and pixels of each picture: 16, 24, 32, 48 and 64 pixels square.
  EXPECT_EQ(probe->property_items(id, "_NET_WM_ICON"),
            2u * 5 + 16 * 16 + 24 * 24 + 32 * 32 + 48 * 48 + 64 * 64);
}

TEST_F(MenuWindowTest, HidesShowsMinimisesAndRestores) {
  menu->hide();
  EXPECT_TRUE(drain_until([] { return probe->mapped_state(id) == IsUnmapped; }));
  EXPECT_FALSE(menu->iconic());
  menu->show();
  EXPECT_TRUE(drain_until([] { return probe->mapped_state(id) == IsViewable; }));
  EXPECT_TRUE(drain_until([] { return probe->focused_window() == id; }));

  menu->minimize();
  EXPECT_TRUE(drain_until([] { return menu->iconic(); }));
  // Unmapped, or kept mapped and marked hidden (mutter does so, and shows nothing of it).
  EXPECT_TRUE(probe->mapped_state(id) != IsViewable || has(probe->wm_states(id), "_NET_WM_STATE_HIDDEN"));
  menu->restore();
  EXPECT_TRUE(drain_until([] { return !menu->iconic() && probe->mapped_state(id) == IsViewable; }));

  // A minimised window that is hidden leaves the task bar, and showing it brings it back.
  menu->minimize();
  ASSERT_TRUE(drain_until([] { return menu->iconic(); }));
  menu->hide();
  EXPECT_TRUE(drain_until([] { return !menu->iconic(); }));
  menu->show();
  EXPECT_TRUE(drain_until([] { return probe->mapped_state(id) == IsViewable; }));
}

// The frame asks every pass whether the window is minimised: the answer comes from the window
// manager's state changes, with no request to the server (a request with a reply is a round trip
// the frame would wait on).
TEST_F(MenuWindowTest, MinimisedStateFollowsTheWindowManagerWithoutAskingTheServer) {
  Display* own = glfwGetX11Display();
  auto asks_nothing = [own](bool expected) {
    const unsigned long next = XNextRequest(own);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu->iconic(), expected);
    EXPECT_EQ(XNextRequest(own), next) << "iconic() sent a request";
  };
  asks_nothing(false);
  probe->iconify(id);  // another client's doing, as a task bar's
  ASSERT_TRUE(drain_until([] { return menu->iconic(); }));
  asks_nothing(true);
  menu->restore();
  ASSERT_TRUE(drain_until([] { return !menu->iconic() && probe->mapped_state(id) == IsViewable; }));
  asks_nothing(false);
}

TEST_F(MenuWindowTest, MovesResizesAndStaysOnTopWhenPinned) {
  menu->move_to({300, 200});
  EXPECT_TRUE(drain_until([] { return probe->geometry(id) == std::vector<int>{300, 200, 480, 300}; }));
  EXPECT_EQ(menu->rect(), (platform::MonitorRect{300, 200, 780, 500}));
  menu->set_rect({50, 60, 770, 510});
  EXPECT_TRUE(drain_until([] { return probe->geometry(id) == std::vector<int>{50, 60, 720, 450}; }));
  EXPECT_EQ(menu->rect(), (platform::MonitorRect{50, 60, 770, 510}));

  menu->set_topmost(true);
  EXPECT_TRUE(drain_until([] { return has(probe->wm_states(id), "_NET_WM_STATE_ABOVE"); }));
  menu->set_topmost(false);
  EXPECT_TRUE(drain_until([] { return !has(probe->wm_states(id), "_NET_WM_STATE_ABOVE"); }));
}

// The client position comes with the window's own pointer events, so it is there after a drain.
TEST_F(MenuWindowTest, CursorIsReadOnTheDesktopAndInClientPixels) {
  probe->warp_pointer(223, 95);
  EXPECT_EQ(menu->cursor_on_desktop(), (platform::PixelPoint{223, 95}));
  EXPECT_TRUE(drain_until([] { return menu->cursor_in_client() == platform::PixelPoint{123, 15}; }))
      << menu->cursor_in_client().x << "," << menu->cursor_in_client().y;
}

// A pointer that left the window hovers nothing there, however close to the edge it went; with
// the button held it is still followed outside (a slider dragged past the window's edge).
TEST_F(MenuWindowTest, APointerThatLeftIsOutsideUnlessTheButtonIsHeld) {
  auto outside_window = [] {
    const platform::PixelPoint c = menu->cursor_in_client();
    return c.x < 0 || c.y < 0 || c.x >= START.width() || c.y >= START.height();
  };
  probe->warp_pointer(300, 200);
  ASSERT_TRUE(drain_until([] { return menu->cursor_in_client() == platform::PixelPoint{200, 120}; }));
  probe->warp_pointer(95, 200);  // just past the left edge, where nothing reports the pointer
  EXPECT_TRUE(drain_until(outside_window));
  drain();
  EXPECT_TRUE(outside_window());

  probe->warp_pointer(300, 200);
  ASSERT_TRUE(drain_until([] { return menu->cursor_in_client() == platform::PixelPoint{200, 120}; }));
  probe->fake_button(1, true);
  ASSERT_TRUE(drain_until([] { return MENU_MOUSE_DOWN.load(); }));
  probe->warp_pointer(60, 420);
  EXPECT_TRUE(drain_until([] { return menu->cursor_in_client() == platform::PixelPoint{-40, 340}; }))
      << menu->cursor_in_client().x << "," << menu->cursor_in_client().y;
  probe->fake_button(1, false);
  EXPECT_TRUE(drain_until(outside_window)) << "let go outside: nothing follows it any more";
}

TEST_F(MenuWindowTest, KeysArriveAsVirtualKeyCodesAndTypedCharacters) {
  probe->tap_key(XK_a);
  probe->tap_key(XK_a, {XK_Shift_L});
  probe->tap_key(XK_Cyrillic_ya);
  probe->tap_key(XK_v, {XK_Control_L});
  probe->tap_key(XK_BackSpace);
  probe->tap_key(XK_Tab);
  probe->tap_key(XK_Return);
  probe->tap_key(XK_Escape);
  probe->tap_key(XK_F5);
  probe->tap_key(XK_Left);
  probe->tap_key(XK_x, {XK_Alt_L});
  drain();
  std::vector<uint32_t> keys = MENU_KEY_QUEUE.take();
  // The Cyrillic key has no Latin letter on this test keymap, so it has no code.
  EXPECT_EQ(keys, (std::vector<uint32_t>{'A', vk::SHIFT, 'A', vk::CONTROL, 'V', vk::BACK, vk::TAB,
                                         vk::RETURN, vk::ESCAPE, vk::F1 + 4, vk::LEFT, vk::MENU,
                                         'X'}));
  // Alt+X is a system key: no character.
  EXPECT_EQ(MENU_CHAR_QUEUE.take(),
            (std::vector<uint32_t>{'a', 'A', 0x44F, 22, 8, 9, 13, 27}));
}

// The server's own auto-repeat (XTest keys repeat as real ones do).
TEST_F(MenuWindowTest, AHeldKeyRepeats) {
  std::vector<uint32_t> keys;
  probe->fake_key(XK_Down, true);
  drain_until([&] {
    for (uint32_t k : MENU_KEY_QUEUE.take()) keys.push_back(k);
    return keys.size() >= 3;
  });
  probe->fake_key(XK_Down, false);
  drain();
  EXPECT_GE(keys.size(), 3u);
  EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), [](uint32_t k) { return k == vk::DOWN; }));
}

TEST_F(MenuWindowTest, MouseButtonsAndWheel) {
  probe->warp_pointer(300, 200);
  probe->fake_button(1, true);
  EXPECT_TRUE(drain_until([] { return MENU_MOUSE_DOWN.load(); }));
  probe->fake_button(1, false);
  EXPECT_TRUE(drain_until([] { return !MENU_MOUSE_DOWN.load(); }));

  probe->fake_button(3, true);
  probe->fake_button(3, false);
  EXPECT_TRUE(drain_until([] { return MENU_RIGHT_CLICK.load(); }));
  EXPECT_FALSE(MENU_MOUSE_DOWN.load());

  for (unsigned int button : {4u, 4u, 4u, 5u}) {
    probe->fake_button(button, true);
    probe->fake_button(button, false);
  }
  drain();
  EXPECT_EQ(MENU_WHEEL_DELTA.exchange(0), 240);
}

// A press whose release happens after the window lost the focus (another window took it during
// a drag) must not leave the button held for the menu.
TEST_F(MenuWindowTest, LosingTheFocusReleasesTheButton) {
  probe->warp_pointer(300, 200);
  probe->fake_button(1, true);
  ASSERT_TRUE(drain_until([] { return MENU_MOUSE_DOWN.load(); }));
  unsigned long other = probe->create_window("other", 700, 500, 100, 100);
  ASSERT_TRUE(drain_until([&] { return probe->mapped_state(other) == IsViewable; }));
  probe->focus(other);
  EXPECT_TRUE(drain_until([] { return !MENU_MOUSE_DOWN.load(); }));
  probe->fake_button(1, false);
  drain();
}

TEST_F(MenuWindowTest, TheWindowManagersCloseOnlyAsksTheMenu) {
  probe->send_close(id);
  EXPECT_TRUE(drain_until([] { return MENU_CLOSE_REQUEST.load(); }));
  EXPECT_TRUE(system->drain_messages());
  EXPECT_EQ(probe->mapped_state(id), static_cast<unsigned>(IsViewable));
}

// Another program that owns the clipboard, on a connection and thread of its own: it answers
// requests for UTF8_STRING with `text`, or never answers when `silent`.
class ClipboardOwner {
 public:
  ClipboardOwner(std::string text, bool silent)
      : text_(std::move(text)), silent_(silent), display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), window_, CurrentTime);
    XSync(display_, False);
    thread_ = std::thread([this] { serve(); });
  }
  ~ClipboardOwner() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }

 private:
  void serve() {
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    while (!stop_) {
      while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type != SelectionRequest || silent_) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.target == utf8) {
          XChangeProperty(display_, r.requestor, r.property, utf8, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(text_.data()),
                          static_cast<int>(text_.size()));
          reply.xselection.property = r.property;
        }
        XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
        XFlush(display_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string text_;
  bool silent_;
  Display* display_;
  Window window_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(MenuWindowTest, ClipboardTextArrivesAsUtf16Units) {
  {
    // Cyrillic, a character outside the BMP (two units), and a malformed byte.
    ClipboardOwner owner("код AB12 \xF0\x9F\x98\x80 \xFF", false);
    EXPECT_EQ(menu->clipboard_text(), u"код AB12 \U0001F600 \uFFFD");
  }
  {
    ClipboardOwner owner(std::string("AB\0CD", 5), false);
    EXPECT_EQ(menu->clipboard_text(), u"AB");
  }
  {
    // A hung owner costs a moment, not the program.
    ClipboardOwner owner("never sent", true);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(menu->clipboard_text(), u"");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
  // No owner at all (the last one went away).
  EXPECT_EQ(menu->clipboard_text(), u"");
}

// Global hot keys: grabs on the root, seen whatever window has the focus.
class HotkeyTest : public MenuWindowTest {
 protected:
  void SetUp() override {
    MenuWindowTest::SetUp();
    if (IsSkipped()) return;
    MENU_HOTKEY_REQUEST = false;
    OVERLAY_TOGGLE_REQUEST = false;
  }
  void TearDown() override {
    if (menu == nullptr) return;
    menu->unregister_hotkey(1);
    menu->unregister_hotkey(2);
  }
  // Whether the flag was set within `seconds`; it is taken. A press that must not set it is
  // given a second to show that it does not.
  static bool fired(std::atomic<bool>& flag, double seconds = 30.0) {
    bool set = false;
    drain_until([&] { return set = flag.exchange(false); }, seconds);
    return set;
  }
};

constexpr uint32_t CTRL_SHIFT = platform::hotkey_mod::CONTROL | platform::hotkey_mod::SHIFT;
constexpr uint32_t NOREPEAT = platform::hotkey_mod::NOREPEAT;

TEST_F(HotkeyTest, APressSetsItsRequestOnceHowLongEverTheKeyIsHeld) {
  ASSERT_TRUE(menu->register_hotkey(1, CTRL_SHIFT | NOREPEAT, 'K'));
  ASSERT_TRUE(menu->register_hotkey(2, NOREPEAT, vk::F1 + 6));
  probe->tap_key(XK_k, {XK_Control_L, XK_Shift_L});
  EXPECT_TRUE(fired(MENU_HOTKEY_REQUEST));
  EXPECT_FALSE(OVERLAY_TOGGLE_REQUEST.load());
  // The grabbed key never reaches the focused menu.
  std::vector<uint32_t> keys = MENU_KEY_QUEUE.take();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 'K'), 0);

  probe->tap_key(XK_F7);
  EXPECT_TRUE(fired(OVERLAY_TOGGLE_REQUEST));
  EXPECT_FALSE(MENU_HOTKEY_REQUEST.load());

  // Held past the server's auto-repeat delay: still one request.
  probe->fake_key(XK_F7, true);
  EXPECT_TRUE(fired(OVERLAY_TOGGLE_REQUEST));
  EXPECT_FALSE(fired(OVERLAY_TOGGLE_REQUEST, 1.2));
  probe->fake_key(XK_F7, false);
  probe->tap_key(XK_F7);
  EXPECT_TRUE(fired(OVERLAY_TOGGLE_REQUEST));
}

TEST_F(HotkeyTest, WithoutNoRepeatAHeldKeyRepeatsItsRequest) {
  ASSERT_TRUE(menu->register_hotkey(2, 0, vk::F1 + 7));
  probe->fake_key(XK_F8, true);
  EXPECT_TRUE(fired(OVERLAY_TOGGLE_REQUEST));
  EXPECT_TRUE(fired(OVERLAY_TOGGLE_REQUEST));
  probe->fake_key(XK_F8, false);
  drain();
}

TEST_F(HotkeyTest, LockKeysDoNotMatterButOtherModifiersDo) {
  ASSERT_TRUE(menu->register_hotkey(1, CTRL_SHIFT | NOREPEAT, 'K'));
  for (unsigned long lock : {XK_Caps_Lock, XK_Num_Lock}) {
    probe->tap_key(lock);  // on
    probe->tap_key(XK_k, {XK_Control_L, XK_Shift_L});
    EXPECT_TRUE(fired(MENU_HOTKEY_REQUEST)) << lock;
    probe->tap_key(lock);  // off
  }
  probe->tap_key(XK_k, {XK_Control_L});
  probe->tap_key(XK_k, {XK_Control_L, XK_Shift_L, XK_Alt_L});
  EXPECT_FALSE(fired(MENU_HOTKEY_REQUEST, 1.0));

  // A keypad digit is one only with Num Lock on, as Windows reads it.
  ASSERT_TRUE(menu->register_hotkey(2, platform::hotkey_mod::CONTROL | NOREPEAT, vk::NUMPAD0 + 4));
  probe->tap_key(XK_KP_Left, {XK_Control_L});
  EXPECT_FALSE(fired(OVERLAY_TOGGLE_REQUEST, 1.0));
  probe->tap_key(XK_Num_Lock);
  probe->tap_key(XK_KP_4, {XK_Control_L});
  EXPECT_TRUE(fired(OVERLAY_TOGGLE_REQUEST));
  probe->tap_key(XK_Num_Lock);
}

TEST_F(HotkeyTest, UnregisteringOrReRegisteringFreesTheOldKey) {
  ASSERT_TRUE(menu->register_hotkey(1, CTRL_SHIFT | NOREPEAT, 'K'));
  ASSERT_TRUE(menu->register_hotkey(1, CTRL_SHIFT | NOREPEAT, 'L'));
  probe->tap_key(XK_k, {XK_Control_L, XK_Shift_L});
  EXPECT_FALSE(fired(MENU_HOTKEY_REQUEST, 1.0));
  EXPECT_FALSE(probe->grab_key(XK_l, ControlMask | ShiftMask));
  EXPECT_TRUE(probe->grab_key(XK_k, ControlMask | ShiftMask));
  probe->ungrab_key(XK_k, ControlMask | ShiftMask);
  menu->unregister_hotkey(1);
  EXPECT_TRUE(probe->grab_key(XK_l, ControlMask | ShiftMask));
  probe->ungrab_key(XK_l, ControlMask | ShiftMask);
}

// Another program holds the combination, entirely or only under Num Lock: the registration is
// refused, the id's old key is gone, and none of the combinations granted on the way stays.
TEST_F(HotkeyTest, AKeyAnotherProgramHoldsIsRefusedAndLeavesNoGrabBehind) {
  constexpr unsigned int NUM_LOCK = Mod2Mask;
  const uint32_t ctrl_alt = platform::hotkey_mod::CONTROL | platform::hotkey_mod::ALT | NOREPEAT;
  for (unsigned int held : {0u, NUM_LOCK}) {
    ASSERT_TRUE(probe->grab_key(XK_j, ControlMask | Mod1Mask | held));
    ASSERT_TRUE(menu->register_hotkey(2, ctrl_alt, 'H'));
    EXPECT_FALSE(menu->register_hotkey(2, ctrl_alt, 'J')) << held;
    probe->ungrab_key(XK_j, ControlMask | Mod1Mask | held);
    for (unsigned int locks : {0u, NUM_LOCK, static_cast<unsigned int>(LockMask)}) {
      EXPECT_TRUE(probe->grab_key(XK_j, ControlMask | Mod1Mask | locks)) << held << " " << locks;
      probe->ungrab_key(XK_j, ControlMask | Mod1Mask | locks);
    }
    // The old key of id 2 is free too.
    EXPECT_TRUE(probe->grab_key(XK_h, ControlMask | Mod1Mask));
    probe->ungrab_key(XK_h, ControlMask | Mod1Mask);
  }
  // Once the other program lets go, the key registers.
  EXPECT_TRUE(menu->register_hotkey(2, ctrl_alt, 'J'));
  probe->tap_key(XK_j, {XK_Control_L, XK_Alt_L});
  EXPECT_TRUE(fired(OVERLAY_TOGGLE_REQUEST));
}

TEST_F(HotkeyTest, AKeyWithNoKeyCodeOnThisKeyboardIsRefused) {
  EXPECT_FALSE(menu->register_hotkey(1, NOREPEAT, vk::F24));
  EXPECT_FALSE(menu->register_hotkey(1, NOREPEAT, 0xE8));  // no key symbol at all
}

}  // namespace
}  // namespace plinq
