#pragma once
// The cursor types of the program: 1 to 6 the system cursors, other values four-character codes
// packed with the first letter in the most significant byte ('main' is 0x6D61696E). The table
// names the picture number of each code; every picture is drawn here.

#include <QCursor>
#include <cstdint>
#include <optional>
#include <vector>

constexpr uint32_t LMCursorCode(char a, char b, char c, char d) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(d));
}

inline constexpr uint32_t kLMCursorMain = LMCursorCode('m', 'a', 'i', 'n');
inline constexpr uint32_t kLMCursorRowSize = LMCursorCode('r', 'v', 'e', 'r');
inline constexpr uint32_t kLMCursorColumnSize = LMCursorCode('r', 'h', 'o', 'r');

// The picture number of a cursor code (405 to 439), 0 for a system cursor or an unknown value.
int32_t LMCursorResourceId(uint32_t type);
// The four-character codes of the table, in its order.
std::vector<uint32_t> LMCursorCodes();
// The drawn cursor of a code of the table; nothing for any other value (the view host then
// answers the system ones itself, and keeps its cursor for an unknown value).
std::optional<QCursor> LMCursorFor(uint32_t type);
// Makes the view host ask this table first; call once at start-up.
void LMInstallCursorTable();
