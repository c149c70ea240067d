/*
 * Translates keyboard, wheel and cursor values between X and Windows numbering. Runs of
 * consecutive codes are converted by offset and the rest through one table, which is searched by
 * symbol in one direction and by code in the other. A pressed key code is first resolved to a
 * symbol through the keyboard's layout groups and then goes down the same path, while hot-key
 * registration starts from the virtual-key code. The functions keep no state of their own; the
 * wheel's leftover fraction lives with the caller.
 */
#include "platform/x11/keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <array>
#include <cmath>
#include <utility>

#include "platform/input.h"

namespace plinq::platform::x11 {
namespace {

// Symbols are unique but codes repeat, so a search by code returns the first row that has it: row
// order matters.
struct KeyPair {
  uint32_t keysym;
  uint32_t vk;
};

// Everything outside the contiguous runs handled in vk_from_keysym.
constexpr KeyPair KEYS[] = {
    {XK_BackSpace, vk::BACK},     {XK_Tab, vk::TAB},
    {XK_ISO_Left_Tab, vk::TAB},   {XK_Clear, vk::CLEAR},
    {XK_Return, vk::RETURN},      {XK_Pause, vk::PAUSE},
    {XK_Scroll_Lock, vk::SCROLL}, {XK_Sys_Req, vk::SNAPSHOT},
    {XK_Escape, vk::ESCAPE},      {XK_Delete, vk::DELETE_},
    {XK_Home, vk::HOME},          {XK_Left, vk::LEFT},
    {XK_Up, vk::UP},              {XK_Right, vk::RIGHT},
    {XK_Down, vk::DOWN},          {XK_Prior, vk::PRIOR},
    {XK_Next, vk::NEXT},          {XK_End, vk::END},
    {XK_Begin, vk::CLEAR},        {XK_Select, vk::SELECT},
    {XK_Print, vk::SNAPSHOT},     {XK_Execute, vk::EXECUTE},
    {XK_Insert, vk::INSERT},      {XK_Menu, vk::APPS},
    {XK_Cancel, vk::CANCEL},      {XK_Help, vk::HELP},
    {XK_Break, vk::PAUSE},        {XK_Num_Lock, vk::NUMLOCK},
    {XK_Caps_Lock, vk::CAPITAL},  {XK_Shift_L, vk::SHIFT},
    {XK_Shift_R, vk::SHIFT},      {XK_Control_L, vk::CONTROL},
    {XK_Control_R, vk::CONTROL},  {XK_Alt_L, vk::MENU},
    {XK_Alt_R, vk::MENU},         {XK_Meta_L, vk::MENU},
    {XK_Meta_R, vk::MENU},        {XK_Super_L, vk::LWIN},
    {XK_Super_R, vk::RWIN},       {XK_space, vk::SPACE},
    // Keypad with Num Lock off: the navigation keys it doubles as.
    {XK_KP_Space, vk::SPACE},     {XK_KP_Tab, vk::TAB},
    {XK_KP_Enter, vk::RETURN},    {XK_KP_Home, vk::HOME},
    {XK_KP_Left, vk::LEFT},       {XK_KP_Up, vk::UP},
    {XK_KP_Right, vk::RIGHT},     {XK_KP_Down, vk::DOWN},
    {XK_KP_Prior, vk::PRIOR},     {XK_KP_Next, vk::NEXT},
    {XK_KP_End, vk::END},         {XK_KP_Begin, vk::CLEAR},
    {XK_KP_Insert, vk::INSERT},   {XK_KP_Delete, vk::DELETE_},
    {XK_KP_Multiply, vk::MULTIPLY}, {XK_KP_Add, vk::ADD},
    {XK_KP_Separator, vk::SEPARATOR}, {XK_KP_Subtract, vk::SUBTRACT},
    {XK_KP_Decimal, vk::DECIMAL}, {XK_KP_Divide, vk::DIVIDE},
    // Punctuation, by the US layout's unshifted and shifted symbols.
    {XK_semicolon, vk::OEM_1},    {XK_colon, vk::OEM_1},
    {XK_equal, vk::OEM_PLUS},     {XK_plus, vk::OEM_PLUS},
    {XK_comma, vk::OEM_COMMA},    {XK_less, vk::OEM_102},
    {XK_minus, vk::OEM_MINUS},    {XK_underscore, vk::OEM_MINUS},
    {XK_period, vk::OEM_PERIOD},  {XK_greater, vk::OEM_102},
    {XK_slash, vk::OEM_2},        {XK_question, vk::OEM_2},
    {XK_grave, vk::OEM_3},        {XK_asciitilde, vk::OEM_3},
    {XK_bracketleft, vk::OEM_4},  {XK_braceleft, vk::OEM_4},
    {XK_backslash, vk::OEM_5},    {XK_bar, vk::OEM_5},
    {XK_bracketright, vk::OEM_6}, {XK_braceright, vk::OEM_6},
    {XK_apostrophe, vk::OEM_7},   {XK_quotedbl, vk::OEM_7},
};

}  // namespace

// Both letter cases meet in one code: XK_c and XK_C are each 2 past their run's start and give
// KEY_A + 2. A shifted digit such as XK_exclam has no row and gives 0.
uint32_t vk_from_keysym(uint32_t keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return vk::KEY_A + (keysym - XK_a);
  if (keysym >= XK_A && keysym <= XK_Z) return vk::KEY_A + (keysym - XK_A);
  if (keysym >= XK_0 && keysym <= XK_9) return vk::KEY_0 + (keysym - XK_0);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return vk::NUMPAD0 + (keysym - XK_KP_0);
  if (keysym >= XK_F1 && keysym <= XK_F24) return vk::F1 + (keysym - XK_F1);
  for (const KeyPair& k : KEYS)
    if (k.keysym == keysym) return k.vk;
  return 0;
}

bool keysym_is_keypad(uint32_t keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

// Not an exact inverse: XK_KP_Enter becomes RETURN, which comes back as XK_Return.
uint32_t keysym_from_vk(uint32_t vk) {
  if (vk >= vk::KEY_A && vk <= vk::KEY_A + 25) return XK_a + (vk - vk::KEY_A);
  if (vk >= vk::KEY_0 && vk <= vk::KEY_0 + 9) return XK_0 + (vk - vk::KEY_0);
  if (vk >= vk::NUMPAD0 && vk <= vk::NUMPAD0 + 9) return XK_KP_0 + (vk - vk::NUMPAD0);
  if (vk >= vk::F1 && vk <= vk::F24) return XK_F1 + (vk - vk::F1);
  // The table lists each code's main key before its keypad and shifted twins.
  for (const KeyPair& k : KEYS)
    if (k.vk == vk) return k.keysym;
  return 0;
}

// Layouts whose first group has no Latin letter on a key (a Cyrillic-only group first) fall back
// to the other groups, so Ctrl+V stays V under any layout.
uint32_t vk_of_keycode(Display* dpy, int keycode, bool num_lock) {
  // KeyCode is eight bits wide, so without this check 300 would wrap to 44 and name another key.
  if (keycode <= 0 || keycode > 255) return 0;
  auto code = static_cast<KeyCode>(keycode);
  for (int group = 0; group < 4; ++group) {
    KeySym sym = XkbKeycodeToKeysym(dpy, code, group, 0);
    if (sym == NoSymbol) {
      // An empty first group may still be followed by a filled one; a later empty group ends the
      // search.
      if (group == 0) continue;
      break;
    }
    // The first level of a keypad digit key is its navigation symbol, the second its digit:
    // XK_KP_Home turns into XK_KP_7 and so NUMPAD0 + 7. With no second level the first one stands.
    if (keysym_is_keypad(static_cast<uint32_t>(sym)) && num_lock) {
      KeySym numeric = XkbKeycodeToKeysym(dpy, code, group, 1);
      if (numeric != NoSymbol) sym = numeric;
    }
    if (uint32_t vk = vk_from_keysym(static_cast<uint32_t>(sym))) return vk;
  }
  return 0;
}

int32_t wheel_delta(double notches, double& rest) {
  // A NaN would pass both range comparisons below and stay in the carried fraction for good.
  if (!std::isfinite(notches)) return 0;
  double total = notches * WHEEL_NOTCH + rest;
  // Truncation is toward zero, so scrolling either way behaves alike and the rest keeps its sign.
  // With 120 units a notch, 0.03125 gives 3.75: 3 is returned and 0.75 carried; the next such
  // event totals 4.5 and returns 4.
  double whole = std::trunc(total);
  // An absurd delta is dropped whole, and the fraction carried so far stays.
  if (whole < -1e6 || whole > 1e6) return 0;
  rest = total - whole;
  return static_cast<int32_t>(whole);
}

int x_cursor_shape(uint32_t cursor_id) {
  // The array's length is written out: a row added needs it raised, and a row removed without
  // lowering it leaves a zero pair that would match id 0.
  static constexpr std::array<std::pair<uint32_t, int>, 14> SHAPES{{
      {idc::ARROW, XC_left_ptr},
      {idc::IBEAM, XC_xterm},
      {idc::WAIT, XC_watch},
      {idc::CROSS, XC_crosshair},
      {idc::UPARROW, XC_center_ptr},
      {idc::SIZENWSE, XC_bottom_right_corner},
      {idc::SIZENESW, XC_bottom_left_corner},
      {idc::SIZEWE, XC_sb_h_double_arrow},
      {idc::SIZENS, XC_sb_v_double_arrow},
      {idc::SIZEALL, XC_fleur},
      {idc::NO, XC_X_cursor},
      {idc::HAND, XC_hand2},
      {idc::APPSTARTING, XC_watch},
      {idc::HELP, XC_question_arrow},
  }};
  for (const auto& [id, shape] : SHAPES)
    if (id == cursor_id) return shape;
  // Zero is itself a valid shape (XC_X_cursor), so failure has to be a negative number.
  return -1;
}

}  // namespace plinq::platform::x11
