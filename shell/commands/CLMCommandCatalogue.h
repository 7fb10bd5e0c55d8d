#pragma once
// The program's menus, the frame's keyboard table and the texts of its commands, as data the
// main frame builds its menus, toolbars and shortcuts from.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One entry of a menu: a command, a separator (id 0, no text), a popup (id -1, children) or
// the place of the recent-file entries (id -2).
struct LMMenuItem {
  static constexpr int32_t kSeparator = 0;
  static constexpr int32_t kPopup = -1;
  static constexpr int32_t kRecentFiles = -2;
  int32_t id = kSeparator;
  std::string text;  // with '&' before the access key, no shortcut text
  std::vector<LMMenuItem> children;
  bool documentOnly = false;  // a top-level popup shown only while a map is open
};

// A row of the keyboard table: the key in Qt's portable text form and the command id.
struct LMAccelerator {
  const char* key;
  int32_t id;
};

class CLMCommandCatalogue {
 public:
  // The menu bar of the document menu; popups marked documentOnly vanish without a map.
  static const std::vector<LMMenuItem>& MenuBar();
  // The frame's keyboard table in table order (the first row of a key wins).
  static const std::vector<LMAccelerator>& KeyboardTable();
  // Toolbars: name, object name and command ids (0 separator).
  struct Toolbar {
    const char* name;
    const char* objectName;
    std::vector<int32_t> ids;
  };
  static const std::vector<Toolbar>& Toolbars();
  // The text of a command without '&' and shortcut; empty for an unknown id.
  static std::string PlainText(int32_t id);
  // Menu text with '&' of a command id, from the menus; empty for an unknown id.
  static std::string MenuText(int32_t id);
  // The keys each command gets: a key goes to the first row that names it, and only to a
  // command that has a handler, so no key is bound twice and no key is bound to nothing.
  static std::map<int32_t, std::vector<std::string>> ResolveShortcuts(
      const std::function<bool(int32_t)>& hasHandler);
};
