#pragma once
// Runs a command id through the chain of responders (document window, its document, main
// window, application): the first whose command table handles the id runs it. The state of a
// command comes from the first responder with an update handler for it; a responder that only
// handles the command enables it; a command nobody handles is disabled.

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/notify/CSXNotification.h"

class CSXResponder;
struct CSXCommandTable;

struct LMCommandState {
  bool enabled = false;
  int32_t check = CSXCmdUI::kUnchecked;
  bool hasText = false;
  SXString text;
};

class CLMCommandRouter {
 public:
  using Chain = std::function<std::vector<CSXResponder*>()>;

  explicit CLMCommandRouter(Chain chain) : chain_(std::move(chain)) {}

  // False when no responder handles the id.
  bool Execute(int32_t id);
  LMCommandState Update(int32_t id);
  // Whether some responder of the current chain handles the id.
  bool HasHandler(int32_t id);
  // Whether a command table (with its bases) has a command row for the id.
  static bool TableHandles(const CSXCommandTable& table, int32_t id);

 private:
  Chain chain_;
};
