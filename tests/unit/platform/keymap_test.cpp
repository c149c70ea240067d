/*
 * Checks the conversions between X11 input values and the Windows-style codes the rest of the
 * program uses: key symbols to virtual-key codes and back, scroll steps to wheel units, and cursor
 * ids to shapes of the X cursor font. The functions are called directly with constants, without
 * opening a display. The two key conversions are tested against each other, because several
 * symbols share one code and the way back has to pick one of them. Only the wheel conversion
 * carries state, a remainder owned by the caller, so the order of its calls matters.
 */
#include "platform/x11/keymap.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/input.h"

namespace plinq::platform::x11 {
namespace {

// Several symbols may give one code: both cases of a letter, the left and right modifiers, and the
// main and keypad Enter.
TEST(KeyTable, KeySymbolsBecomeVirtualKeyCodes) {
  struct Case {
    uint32_t keysym;
    uint32_t vk;
  };
  // Keypad keys give digit codes from 0x60 for their digit symbols and navigation codes for
  // symbols such as XK_KP_End. XK_ISO_Left_Tab is what X commonly reports for Shift+Tab, so it has
  // to count as Tab. Function keys run on from 0x70, which puts F24 at 0x70 + 23 = 0x87.
  const Case cases[] = {
      {XK_a, 'A'},           {XK_z, 'Z'},           {XK_A, 'A'},
      {XK_Q, 'Q'},           {XK_0, '0'},           {XK_9, '9'},
      {XK_KP_0, 0x60},       {XK_KP_9, 0x69},       {XK_KP_End, vk::END},
      {XK_KP_Begin, vk::CLEAR}, {XK_KP_Enter, vk::RETURN}, {XK_KP_Add, vk::ADD},
      {XK_KP_Decimal, vk::DECIMAL}, {XK_KP_Divide, vk::DIVIDE}, {XK_F1, 0x70},
      {XK_F12, 0x7B},        {XK_F13, 0x7C},        {XK_F24, 0x87},
      {XK_Left, vk::LEFT},   {XK_Up, vk::UP},       {XK_Right, vk::RIGHT},
      {XK_Down, vk::DOWN},   {XK_space, vk::SPACE}, {XK_Return, vk::RETURN},
      {XK_Escape, vk::ESCAPE}, {XK_Tab, vk::TAB},   {XK_ISO_Left_Tab, vk::TAB},
      {XK_BackSpace, vk::BACK}, {XK_Delete, vk::DELETE_}, {XK_Insert, vk::INSERT},
      {XK_Home, vk::HOME},   {XK_End, vk::END},     {XK_Prior, vk::PRIOR},
      {XK_Next, vk::NEXT},   {XK_Shift_L, vk::SHIFT}, {XK_Shift_R, vk::SHIFT},
      {XK_Control_L, vk::CONTROL}, {XK_Control_R, vk::CONTROL}, {XK_Alt_L, vk::MENU},
      {XK_Alt_R, vk::MENU},  {XK_Super_L, vk::LWIN}, {XK_Menu, vk::APPS},
      {XK_Print, vk::SNAPSHOT}, {XK_Pause, vk::PAUSE}, {XK_Caps_Lock, vk::CAPITAL},
      {XK_Num_Lock, vk::NUMLOCK}, {XK_minus, vk::OEM_MINUS}, {XK_equal, vk::OEM_PLUS},
      {XK_bracketleft, vk::OEM_4}, {XK_grave, vk::OEM_3}, {XK_apostrophe, vk::OEM_7},
      {XK_slash, vk::OEM_2}, {XK_period, vk::OEM_PERIOD},
  };
  for (const Case& c : cases) EXPECT_EQ(vk_from_keysym(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(KeyTable, KeysWithoutACodeGiveZero) {
  // 0 is X's NoSymbol and 0xFFFFFF its VoidSymbol. The braces give the list a single element type,
  // which the loop's initializer list needs.
  for (uint32_t keysym : {uint32_t{XK_Cyrillic_ef}, uint32_t{XK_ISO_Level3_Shift},
                          uint32_t{XK_dead_acute}, uint32_t{0}, uint32_t{0xFFFFFF}})
    EXPECT_EQ(vk_from_keysym(keysym), 0u) << std::hex << keysym;
}

// The same key name exists in both groups, so the answer must come from the symbol itself: XK_KP_5
// is a keypad symbol and XK_5 is not.
TEST(KeyTable, OnlyKeypadSymbolsFollowNumLock) {
  EXPECT_TRUE(keysym_is_keypad(XK_KP_End));
  EXPECT_TRUE(keysym_is_keypad(XK_KP_5));
  EXPECT_FALSE(keysym_is_keypad(XK_End));
  EXPECT_FALSE(keysym_is_keypad(XK_5));
}

// Hot keys are grabbed by the key a virtual-key code names: every code a binding can name comes
// back as itself, from the main key rather than its keypad twin.
TEST(KeyTable, HotKeyCodesNameTheirKeysAndComeBack) {
  std::vector<uint32_t> codes{vk::BACK, vk::TAB, vk::RETURN, vk::SPACE, vk::INSERT, vk::DELETE_,
                              vk::OEM_3};
  // Virtual-key codes from PRIOR to DOWN are contiguous: page up, page down, end, home and the
  // four arrows.
  for (uint32_t c = vk::PRIOR; c <= vk::DOWN; ++c) codes.push_back(c);
  for (uint32_t c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (uint32_t c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (uint32_t c = vk::NUMPAD0; c <= vk::NUMPAD0 + 9; ++c) codes.push_back(c);
  for (uint32_t c = vk::F1; c <= vk::F24; ++c) codes.push_back(c);
  for (uint32_t code : codes) {
    uint32_t keysym = keysym_from_vk(code);
    EXPECT_NE(keysym, 0u) << code;
    // The round trip must return the starting code, or a grabbed key would arrive under another
    // code than its binding's.
    EXPECT_EQ(vk_from_keysym(keysym), code) << code;
  }
  // Letter codes equal the capital letters, but the symbol that comes back is the unshifted one.
  EXPECT_EQ(keysym_from_vk('A'), uint32_t{XK_a});
  EXPECT_EQ(keysym_from_vk(vk::NUMPAD0 + 4), uint32_t{XK_KP_4});
  // XK_KP_Enter also converts to RETURN, so the way back has to prefer the main key.
  EXPECT_EQ(keysym_from_vk(vk::RETURN), uint32_t{XK_Return});
  EXPECT_EQ(keysym_from_vk(vk::HOME), uint32_t{XK_Home});
  EXPECT_EQ(keysym_from_vk(vk::OEM_3), uint32_t{XK_grave});
  // A code without a key gives 0, the same "none" value that vk_from_keysym uses.
  EXPECT_EQ(keysym_from_vk(0xE8), 0u);
  EXPECT_EQ(keysym_from_vk(0), 0u);
}

TEST(Wheel, NotchesBecomeWholeMultiplesOf120AndFractionsCarryOver) {
  // Passed by reference to each call: it holds the part of a unit not yet delivered. Whole notches
  // leave nothing in it, so the small steps below start from zero.
  double rest = 0;
  EXPECT_EQ(wheel_delta(1.0, rest), 120);
  EXPECT_EQ(wheel_delta(-2.0, rest), -240);
  // Smooth scrolling: 0.48 units a step make one unit on the third.
  EXPECT_EQ(wheel_delta(0.004, rest), 0);
  EXPECT_EQ(wheel_delta(0.004, rest), 0);
  // The sum is now 1.44 units: one is delivered and 0.44 stays in the remainder.
  EXPECT_EQ(wheel_delta(0.004, rest), 1);
  double before = rest;
  // NaN and values too large for an integer count as no movement. They must not touch the
  // remainder either, since a NaN stored there would spoil each later sum.
  EXPECT_EQ(wheel_delta(std::nan(""), rest), 0);
  EXPECT_EQ(wheel_delta(1e300, rest), 0);
  EXPECT_EQ(rest, before);
}

// The calibration's shapes each get their own X cursor; an unknown id gets none.
TEST(CursorTable, CalibrationCursorsAreDistinctAndUnknownIdsHaveNone) {
  // A set drops duplicates, so a size of 5 after the loop proves that no two ids share a shape.
  std::set<int> shapes;
  for (uint32_t id : {idc::ARROW, idc::SIZENWSE, idc::SIZENESW, idc::SIZEALL, idc::HAND}) {
    int shape = x_cursor_shape(id);
    EXPECT_GE(shape, 0) << id;
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), 5u);
  EXPECT_EQ(x_cursor_shape(idc::ARROW), XC_left_ptr);
  // -1 can stand for "no cursor" because X cursor font shapes are not negative.
  EXPECT_EQ(x_cursor_shape(0), -1);
  EXPECT_EQ(x_cursor_shape(12345), -1);
}

}  // namespace
}  // namespace plinq::platform::x11
