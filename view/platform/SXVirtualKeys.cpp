/*
 * Translates Qt key events into virtual-key codes and modifier bits through fixed mappings,
 * without keeping state. A key is tried as a keypad key first, then in the contiguous letter,
 * digit and function-key ranges, and last in a table.
 */
#include "view/platform/SXVirtualKeys.h"

#include <utility>

#include "view/views/SXViewNotifications.h"

int32_t SXVirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
  // Qt gives keypad digits and operators the same key values as the main block and tells them
  // apart by this modifier alone, so this test has to come first: 5 becomes 0x65 here but 0x35
  // below. Keypad keys not listed, such as Enter or the arrows, fall through to the common
  // mapping.
  if (modifiers & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk:
        return 0x6A;
      case Qt::Key_Plus:
        return 0x6B;
      case Qt::Key_Minus:
        return 0x6D;
      case Qt::Key_Period:
        return 0x6E;
      case Qt::Key_Slash:
        return 0x6F;
      default:
        break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  // The offset from F1 carries over: F3 gives 0x70 + 2 = 0x72.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kVkF1 + (key - Qt::Key_F1);
  // Qt reports the character produced, a virtual key names the key pressed, so both characters of
  // a US-layout key share a code: semicolon and colon both give 0xBA. Backtab is Shift+Tab and
  // maps to Tab.
  static constexpr std::pair<int, int32_t> kTable[] = {
      {Qt::Key_Backspace, kVkBack},  {Qt::Key_Tab, kVkTab},       {Qt::Key_Backtab, kVkTab},
      {Qt::Key_Return, kVkReturn},   {Qt::Key_Enter, kVkReturn},  {Qt::Key_Shift, kVkShift},
      {Qt::Key_Control, kVkControl}, {Qt::Key_Alt, kVkMenu},      {Qt::Key_Pause, 0x13},
      {Qt::Key_CapsLock, 0x14},      {Qt::Key_Escape, kVkEscape}, {Qt::Key_Space, kVkSpace},
      {Qt::Key_PageUp, kVkPrior},    {Qt::Key_PageDown, kVkNext}, {Qt::Key_End, kVkEnd},
      {Qt::Key_Home, kVkHome},       {Qt::Key_Left, kVkLeft},     {Qt::Key_Up, kVkUp},
      {Qt::Key_Right, kVkRight},     {Qt::Key_Down, kVkDown},     {Qt::Key_Print, 0x2C},
      {Qt::Key_Insert, kVkInsert},   {Qt::Key_Delete, kVkDelete}, {Qt::Key_Menu, 0x5D},
      {Qt::Key_NumLock, 0x90},       {Qt::Key_ScrollLock, 0x91},  {Qt::Key_Semicolon, 0xBA},
      {Qt::Key_Colon, 0xBA},         {Qt::Key_Equal, 0xBB},       {Qt::Key_Plus, 0xBB},
      {Qt::Key_Comma, 0xBC},         {Qt::Key_Less, 0xBC},        {Qt::Key_Minus, 0xBD},
      {Qt::Key_Underscore, 0xBD},    {Qt::Key_Period, 0xBE},      {Qt::Key_Greater, 0xBE},
      {Qt::Key_Slash, 0xBF},         {Qt::Key_Question, 0xBF},    {Qt::Key_QuoteLeft, 0xC0},
      {Qt::Key_AsciiTilde, 0xC0},    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},
      {Qt::Key_Backslash, 0xDC},     {Qt::Key_Bar, 0xDC},         {Qt::Key_BracketRight, 0xDD},
      {Qt::Key_BraceRight, 0xDD},    {Qt::Key_Apostrophe, 0xDE},  {Qt::Key_QuoteDbl, 0xDE},
  };
  for (const auto& [qt, vk] : kTable)
    if (qt == key) return vk;
  return 0;
}

// Other modifiers, such as keypad or Meta, are dropped; Ctrl+Shift gives 3.
int32_t SXModifierBits(Qt::KeyboardModifiers modifiers) {
  int32_t bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= kSXModShift;
  if (modifiers & Qt::ControlModifier) bits |= kSXModCtrl;
  if (modifiers & Qt::AltModifier) bits |= kSXModAlt;
  return bits;
}
