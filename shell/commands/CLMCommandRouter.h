#pragma once
// Runs a command id through the chain of responders (document window, its document, main
// window, application): the first whose command table handles the id runs it. The state of a
// command comes from the first responder with an update handler for it; a responder that only
// handles the command enables it; a command nobody handles is disabled.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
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

  // A pass of updates (every action's state after a key) looks at the chain once: update
  // handlers only read, so the chain stands until the pass ends. Execute always asks afresh.
  class UpdatePass {
   public:
    explicit UpdatePass(CLMCommandRouter& router);
    ~UpdatePass();
    UpdatePass(const UpdatePass&) = delete;
    UpdatePass& operator=(const UpdatePass&) = delete;

   private:
    CLMCommandRouter& router_;
  };

  // False when no responder handles the id.
  bool Execute(int32_t id);
  LMCommandState Update(int32_t id);
  // Whether some responder of the current chain handles the id.
  bool HasHandler(int32_t id);
  // Whether a command table (with its bases) has a command row for the id.
  static bool TableHandles(const CSXCommandTable& table, int32_t id);

 private:
  // Which kinds of rows a responder's table (with its bases) has for the id. Tables are made
  // once per class and never change, so each answer is kept: the states of every command are
  // asked after each key.
  uint8_t RowKinds(const CSXResponder& r, int32_t id);
  LMCommandState UpdateIn(const std::vector<CSXResponder*>& chain, int32_t id);

  Chain chain_;
  std::vector<CSXResponder*> held_;  // the chain of the passes running
  int32_t passes_ = 0;
  std::map<std::pair<const CSXCommandTable*, int32_t>, uint8_t> kinds_;
};
