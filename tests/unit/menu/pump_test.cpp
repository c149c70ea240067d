// The menu's command step and the visibility it drives through the frame's fade.
#include <gtest/gtest.h>

#include "unit/menu/menu_harness.h"

namespace plinq {
namespace {

using namespace std::chrono_literals;
using testing::MenuHarness;

// Passes until the window is hidden, at most `limit`; how many it took.
int passes_until_hidden(MenuHarness& h, int limit = 30) {
  // The count includes the pass that hid the window, so 10 means it was still visible after nine.
  for (int i = 1; i <= limit; ++i) {
    h.pass();
    if (!h.menu->visible) return i;
  }
  // A window that stays visible gives -1, which fails both the lower bound of 10 and the `> 0`
  // check made by callers.
  return -1;
}

TEST(MenuPump, FirstPassRegistersBothHotKeysAndTheTrayOnce) {
  MenuHarness h;
  h.settings.set("binds.menu", Json("ctrl+shift+KeyM"));
  h.settings.set("binds.overlay", Json("alt+F9"));
  h.pump();
  // Both expected values carry 0x4000; the rest are the modifiers: ctrl 2 + shift 4 gives 0x4006,
  // alt 1 gives 0x4001. The second number is the key code: 0x4D is 'M', and F9 is F1 (112) + 8 =
  // 120.
  EXPECT_EQ(h.window->hotkeys.at(HOTKEY_MENU), std::make_pair(0x4006u, 0x4Du));
  EXPECT_EQ(h.window->hotkeys.at(HOTKEY_OVERLAY), std::make_pair(0x4001u, 120u));
  EXPECT_TRUE(h.window->tray);
  EXPECT_FALSE(h.menu->hotkey_error);

  // Not again until a binding changes.
  h.settings.set("binds.menu", Json(""));
  // The setting has changed but the flag has not been raised, so the pump leaves the old
  // registration in place.
  h.pump();
  EXPECT_EQ(h.window->hotkeys.count(HOTKEY_MENU), 1u);
  // Storing a binding does not raise this flag by itself. Whoever changes one must set it, or the
  // old combination stays registered.
  h.menu->hotkeys_dirty = true;
  h.pump();
  EXPECT_EQ(h.window->hotkeys.count(HOTKEY_MENU), 0u);
  EXPECT_FALSE(h.menu->hotkey_error);
}

TEST(MenuPump, ATakenBindingReportsAndTheOtherStillWorks) {
  MenuHarness h;
  // The taken pair is written without the 0x4000 bit that registered values carry.
  h.window->taken.insert({platform::hotkey_mod::CONTROL, 'M'});
  h.settings.set("binds.menu", Json("ctrl+KeyM"));
  h.settings.set("binds.overlay", Json("ctrl+KeyO"));
  h.pump();
  // The failure is reported without stopping the loop over the bindings: the overlay key is still
  // registered below.
  EXPECT_EQ(h.menu->hotkey_error, std::string(HOTKEY_TAKEN));
  EXPECT_EQ(h.window->hotkeys.count(HOTKEY_MENU), 0u);
  EXPECT_EQ(h.window->hotkeys.count(HOTKEY_OVERLAY), 1u);

  // A text naming no key reads the same; the message goes once both succeed.
  h.settings.set("binds.menu", Json("ctrl+NumpadX"));
  h.menu->hotkeys_dirty = true;
  h.pump();
  EXPECT_TRUE(h.menu->hotkey_error);
  h.settings.set("binds.menu", Json("ctrl+KeyN"));
  h.menu->hotkeys_dirty = true;
  h.pump();
  EXPECT_FALSE(h.menu->hotkey_error);
}

TEST(MenuPump, MenuHotKeyFadesOutThenHidesAndBringsBackFromTransparent) {
  MenuHarness h;
  h.passes(3);
  // The fade must be complete here, or the count of passes below would start part of the way
  // through.
  ASSERT_EQ(h.menu->window_fade, 1.0f);
  MENU_HOTKEY_REQUEST = true;
  const int n = passes_until_hidden(h);
  EXPECT_GE(n, 10);  // 0.16 s of 16 ms frames
  // 160 ms / 16 ms is 10 passes; one more is allowed for the pass that does the hiding.
  EXPECT_LE(n, 11);
  EXPECT_FALSE(h.window->shown);
  // The request is used up once the window is hidden, so it cannot hide the window again after it
  // comes back.
  EXPECT_EQ(h.menu->show_request, SHOW_NONE);

  const int renders = h.renderer->renders;
  h.passes(3);
  EXPECT_EQ(h.renderer->renders, renders) << "a hidden menu draws nothing";

  MENU_HOTKEY_REQUEST = true;
  h.pass();
  EXPECT_TRUE(h.menu->visible);
  EXPECT_TRUE(h.window->shown);
  EXPECT_GT(h.window->raises, 0u);
  // After a single pass, a fade restarted from 0 is still low, while one left at 1 would fail
  // here.
  EXPECT_LT(h.menu->window_fade, 0.2f);  // fading in again from 0
}

TEST(MenuPump, TrayOpenOnAVisibleWindowKeepsItsFade) {
  MenuHarness h;
  h.passes(2);
  TRAY_SHOW_REQUEST = true;
  h.pass();
  // Unlike the menu hot key, the tray's open is no toggle: a visible window stays, with no new
  // fade, though it is still restored once.
  EXPECT_EQ(h.menu->window_fade, 1.0f);
  EXPECT_EQ(h.window->restores, 1u);
}

TEST(MenuPump, MinimisedWindowCountsAsHidden) {
  // The hot key brings it back; a quit cannot wait for a fade no frame would draw.
  MenuHarness h;
  h.passes(2);
  // Minimising happens outside the menu, which learns of it from the window on the next pass.
  h.window->minimised = true;
  h.pass();
  EXPECT_EQ(h.menu->window_fade, 0.0f);
  MENU_HOTKEY_REQUEST = true;
  h.pass();
  EXPECT_FALSE(h.window->minimised);
  // On a visible window the same request would leave SHOW_HIDE pending. Here it means show, and is
  // finished within the pass.
  EXPECT_EQ(h.menu->show_request, SHOW_NONE);

  h.window->minimised = true;
  TRAY_QUIT_REQUEST = true;
  // The pump runs without a frame, which shows that the quit does not depend on drawing.
  h.pump();
  EXPECT_TRUE(h.menu->quit_request);
}

TEST(MenuPump, QuitPendingWhenTheWindowIsMinimisedIsCarriedOut) {
  MenuHarness h;
  h.passes(2);
  TRAY_QUIT_REQUEST = true;
  h.pass();
  // The quit is pending but not yet carried out; without this state the rest would not test an
  // interrupted fade.
  ASSERT_EQ(h.menu->show_request, SHOW_QUIT);
  ASSERT_FALSE(h.menu->quit_request);
  h.window->minimised = true;  // before the fade-out ends
  // One pass is enough here, where the full fade-out would need about ten.
  h.pass();
  EXPECT_TRUE(h.menu->quit_request);
}

TEST(MenuPump, InstallerStartedQuits) {
  {
    MenuHarness h;
    h.passes(2);
    h.update->state = {INSTALL_STARTED, 0};
    int frames = 0;
    // The limit of 30 ends the loop if the quit never comes, so the test fails instead of hanging.
    while (!h.menu->quit_request && frames < 30) {
      h.pass();
      ++frames;
    }
    EXPECT_TRUE(h.menu->quit_request);
    EXPECT_GE(frames, 10) << "after the fade-out";
  }
  {
    MenuHarness h;
    h.menu->visible = false;
    h.update->state = {INSTALL_STARTED, 0};
    h.pump();
    EXPECT_TRUE(h.menu->quit_request) << "at once when hidden";
  }
}

TEST(MenuPump, CloseFollowsOnClose) {
  enum Window { VISIBLE, HIDDEN, MINIMISED };
  struct Case {
    Window window;
    const char* on_close;  // nullptr: not set
    // What one pump must leave behind: a pending SHOW_HIDE, a quit carried out, the question open,
    // and `visible` false.
    bool fading_out, quits, dialog, hidden_now;
  };
  // A visible window answering "quit" has every flag false because its quit waits for the fade;
  // the SHOW_QUIT check below covers it. An unset or unknown value asks. A minimised window is
  // marked hidden by "tray", but quits at once with `visible` still true.
  const Case cases[] = {
      {VISIBLE, "tray", true, false, false, false},  {VISIBLE, "quit", false, false, false, false},
      {VISIBLE, "ask", false, false, true, false},   {VISIBLE, nullptr, false, false, true, false},
      {VISIBLE, "other", false, false, true, false}, {HIDDEN, "tray", false, false, false, true},
      {HIDDEN, "quit", false, true, false, true},    {MINIMISED, "tray", false, false, false, true},
      {MINIMISED, "quit", false, true, false, false}, {MINIMISED, "ask", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.on_close ? c.on_close : "(none)") + " window " + std::to_string(c.window));
    MenuHarness h;
    h.pass();
    if (c.on_close) h.settings.set("onClose", Json(c.on_close));
    // The menu's flag and the window's own state are set together, as a finished hide leaves them.
    if (c.window == HIDDEN) {
      h.menu->visible = false;
      h.window->shown = false;
    }
    if (c.window == MINIMISED) h.window->minimised = true;
    h.menu->close_request = true;
    // A single pump and no frame, so a fade that was started is still seen as a pending request.
    h.pump();
    EXPECT_FALSE(h.menu->close_request);
    EXPECT_EQ(h.menu->show_request == SHOW_HIDE, c.fading_out);
    EXPECT_EQ(h.menu->quit_request, c.quits);
    EXPECT_EQ(h.menu->close_dialog.has_value(), c.dialog);
    EXPECT_EQ(!h.menu->visible, c.hidden_now);
    if (std::string_view(c.on_close ? c.on_close : "") == "quit" && c.window == VISIBLE) {
      EXPECT_EQ(h.menu->show_request, SHOW_QUIT);
    }
    // A question in a minimised window would go unseen, so asking has to restore it.
    if (c.window == MINIMISED && c.dialog) {
      EXPECT_FALSE(h.window->minimised) << "the question is shown";
    }
  }
}

TEST(MenuPump, ASystemCloseReachesThePumpThroughTheFrame) {
  MenuHarness h;
  h.settings.set("onClose", Json("tray"));
  h.pass();
  MENU_CLOSE_REQUEST = true;
  h.pass();  // the frame takes it
  // The pump clears this flag when it acts on it. It is still set because the pump of this pass
  // ran before the frame; the next pass starts the fade.
  EXPECT_TRUE(h.menu->close_request);
  EXPECT_EQ(passes_until_hidden(h) > 0, true);
}

TEST(MenuPump, HotKeysWithin600MsOfABindingChangeDoNothing) {
  MenuHarness h;
  h.pass();
  h.menu->binds_changed_at = h.clock;
  h.clock += 599ms;
  MENU_HOTKEY_REQUEST = true;
  OVERLAY_TOGGLE_REQUEST = true;
  h.pump();
  // The overlay request is cleared, not postponed, so it cannot fire once the quiet time is over.
  EXPECT_FALSE(OVERLAY_TOGGLE_REQUEST);
  EXPECT_EQ(h.menu->show_request, SHOW_NONE);

  // Now exactly 600 ms have gone by, which is already outside the quiet time: 599 blocks, 600 does
  // not.
  h.clock += 1ms;
  MENU_HOTKEY_REQUEST = true;
  OVERLAY_TOGGLE_REQUEST = true;
  h.pump();
  // The pump leaves an accepted overlay request set for its consumer and acts itself only on the
  // menu's.
  EXPECT_TRUE(OVERLAY_TOGGLE_REQUEST);
  EXPECT_EQ(h.menu->show_request, SHOW_HIDE);

  // A change stamped in the future counts as just now.
  h.menu->show_request = SHOW_NONE;
  h.menu->binds_changed_at = h.clock + 10s;
  MENU_HOTKEY_REQUEST = true;
  h.pump();
  EXPECT_EQ(h.menu->show_request, SHOW_NONE);
}

TEST(MenuPump, PinFlipsTopmost) {
  MenuHarness h;
  h.menu->pin_request = true;
  h.pump();
  EXPECT_TRUE(h.window->topmost);
  // Clearing the request makes one press one flip; left set, it would flip the window back on the
  // next pump.
  EXPECT_FALSE(h.menu->pin_request);
  h.menu->pin_request = true;
  h.pump();
  EXPECT_FALSE(h.window->topmost);
  EXPECT_FALSE(h.menu->pinned);
}

TEST(MenuWindowFunctions, ThePagesPicturesAreOnTheirWayFromTheStart) {
  MenuHarness h;
  const uint32_t pending = h.menu->textures->pending();
  ASSERT_GT(pending, 31u);
  for (const char* name : {"mm_axe", "map.jpg", "g_coin#gray", "spell_lina_laguna_blade", "item_blink", "item_manta"})
    h.menu->textures->request(name);
  // An unchanged count proves that these names were requested when the menu was built, since a
  // repeated request adds nothing.
  EXPECT_EQ(h.menu->textures->pending(), pending) << "asked for already";
}

TEST(MenuWindowFunctions, SetScaleKeepsTheCentre) {
  MenuHarness h;
  const platform::MonitorRect before = h.window->rect();
  EXPECT_EQ(before, (platform::MonitorRect{480, 240, 1440, 840}));  // centred on 1920 x 1080
  // 960 × 1.0004 is 960.4, less than a pixel wider, so the window neither moves nor has its
  // renderer resized.
  h.menu->set_scale(1.0004f);
  EXPECT_EQ(h.window->rect(), before);
  EXPECT_TRUE(h.renderer->sizes.empty());
  h.menu->set_scale(1.5f);
  // The centre stays at (960, 540). The new size is 1440 x 900, so left is 960 - 720 = 240 and top
  // is 540 - 450 = 90.
  EXPECT_EQ(h.window->rect(), (platform::MonitorRect{240, 90, 1680, 990}));
  ASSERT_EQ(h.renderer->sizes.size(), 1u);
  EXPECT_EQ(h.renderer->sizes[0], std::make_pair(1440u, 900u));
  // The menu has an ImGui context of its own and GetIO reads the current one, so it is switched in
  // for the check and the main one put back afterwards.
  ImGui::SetCurrentContext(h.menu->imgui_ctx);
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1440.0f);
  ImGui::SetCurrentContext(h.main_ctx);
}

TEST(MenuWindowFunctions, ClipboardTextIsCutAndDecoded) {
  EXPECT_EQ(utf8_from_clipboard_units(u"AB12cd"), "AB12cd");
  EXPECT_EQ(utf8_from_clipboard_units(u"Код"), "Код");
  // The explicit length keeps the zero inside the string; the function itself must stop there.
  EXPECT_EQ(utf8_from_clipboard_units(std::u16string(u"ab\0cd", 5)), "ab");
  EXPECT_EQ(utf8_from_clipboard_units(u"\U0001F600"), "\xF0\x9F\x98\x80");
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
  // Each unpaired surrogate becomes U+FFFD, three bytes in UTF-8. The literal is split because
  // "\xBD" followed directly by b would read as one longer hex escape.
  EXPECT_EQ(utf8_from_clipboard_units(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(utf8_from_clipboard_units(std::u16string(100, u'x')), std::string(64, 'x'));
  // A pair cut in two at the 64th unit leaves its first half alone.
  std::u16string cut(63, u'x');
  cut += u"\U0001F600";
  EXPECT_EQ(utf8_from_clipboard_units(cut), std::string(63, 'x') + "\xEF\xBF\xBD");

  MenuHarness h;
  h.window->clipboard = u"ab3Xq9";
  EXPECT_EQ(h.menu->clipboard_text(), "ab3Xq9");
  h.window->clipboard.clear();
  EXPECT_EQ(h.menu->clipboard_text(), "");
}

TEST(MenuWindowFunctions, TrayIconRemovalAndMonitors) {
  MenuHarness h;
  h.pump();
  ASSERT_TRUE(h.window->tray);
  h.menu->remove_tray_icon();
  EXPECT_FALSE(h.window->tray);
  h.menu->remove_tray_icon();  // harmless without one

  h.platform.monitor_list = {{0, 0, 1920, 1080}, {1920, 0, 4480, 1440}};
  EXPECT_EQ(collect_monitor(h.platform), h.platform.monitor_list);
}

}  // namespace
}  // namespace plinq
