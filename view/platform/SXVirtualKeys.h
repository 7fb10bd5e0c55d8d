#pragma once
// Qt keys as the Windows virtual-key codes the views compare against (Enter 13, Escape 27, the
// arrows 37-40, F1 112, ...), and Qt modifiers as the views' modifier bits.

#include <QKeyEvent>
#include <cstdint>

enum SXVirtualKey : int32_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
};

// 0 for a key that has no virtual-key code.
int32_t SXVirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// Bit 0 Shift, bit 1 Ctrl, bit 2 Alt.
int32_t SXModifierBits(Qt::KeyboardModifiers modifiers);
