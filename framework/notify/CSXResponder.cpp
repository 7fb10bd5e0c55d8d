#include "framework/notify/CSXResponder.h"

#include <algorithm>

#include "framework/notify/CSXNotificationCenter.h"

SX_IMPLEMENT_RTTI(CSXResponder, CSXBroadcaster, CSXListener)

namespace {

// Visits every usable row: the class's own rows up to the first row of an unknown kind, then
// those of its base classes. The visitor answers true to stop.
template <class Visit>
bool ForEachRow(const CSXCommandTable* table, Visit visit) {
  for (; table != nullptr; table = table->base) {
    for (const CSXCommandRow& row : table->rows) {
      if (row.kind < kSXCommandHandler || row.kind > kSXCommandUpdateHandler) break;
      if (visit(row)) return true;
    }
  }
  return false;
}

template <class Action>
void ForEachCommandId(const CSXCommandTable* table, Action action) {
  ForEachRow(table, [&](const CSXCommandRow& row) {
    if (row.firstId <= row.lastId) {
      // Counted so that a range ending at the largest id does not wrap.
      for (int64_t id = row.firstId; id <= row.lastId; ++id) action(static_cast<int32_t>(id));
    }
    return false;
  });
}

}  // namespace

const CSXCommandTable& CSXResponder::StaticCommandTable() {
  static const CSXCommandTable table{};
  return table;
}

CSXResponder::~CSXResponder() = default;

bool CSXResponder::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification,
                                      bool handled) {
  // Responders listening to each other (or to themselves) would pass the notification round for
  // ever; once round, it ends here unhandled.
  if (std::find(m_passing.begin(), m_passing.end(), notification) != m_passing.end()) {
    return handled;
  }
  PassingScope passing(*this, notification);
  if (sender != nullptr && sender->IsBroadcasting()) {
    DeliverToAll(sender, GetListeners(), notification);
    return handled;
  }
  if (!handled) return DeliverUntilHandled(sender, GetListeners(), notification);
  return true;
}

bool CSXResponder::DispatchCommand(CSXNotification* notification) {
  if (notification == nullptr) return false;
  const int32_t id = notification->GetId();
  CSXCmdUI* ui = SXCastTo<CSXCmdUI>(notification);
  const CSXCommandRow* match = nullptr;
  ForEachRow(GetCommandTable(), [&](const CSXCommandRow& row) {
    if (id < row.firstId || id > row.lastId || row.handler == nullptr) return false;
    const bool fits =
        ui != nullptr ? row.kind == kSXCommandUpdateHandler : row.kind != kSXCommandUpdateHandler;
    if (fits) match = &row;
    return fits;
  });
  if (match == nullptr) return false;
  match->handler(*this, id, ui);
  return true;
}

void CSXResponder::SubscribeNotifications() {
  CSXNotificationCenter* center = GetNotificationCenter();
  CSXListener* self = this;
  ForEachCommandId(GetCommandTable(), [&](int32_t id) { center->Subscribe(id, self); });
}

void CSXResponder::UnsubscribeNotifications() {
  CSXNotificationCenter* center = GetNotificationCenter();
  CSXListener* self = this;
  ForEachCommandId(GetCommandTable(), [&](int32_t id) { center->Unsubscribe(id, self); });
}

bool CSXResponder::HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) {
  // A command handler may destroy this responder (closing a window) or the sender (a "close"
  // that deletes the document routing it); then neither is touched again.
  const CSXAliveWatch self = WatchAlive();
  const CSXAliveWatch senderAlive = sender != nullptr ? sender->WatchAlive() : CSXAliveWatch();
  const bool handled = DispatchCommand(notification);
  if (!self.IsAlive() || (sender != nullptr && !senderAlive.IsAlive())) return handled;
  return HandleNotification(sender, notification, handled);
}

CSXResponder::PassingScope::PassingScope(CSXResponder& owner, const CSXNotification* notification)
    : m_owner(owner), m_ownerAlive(owner.WatchAlive()) {
  owner.m_passing.push_back(notification);
}

CSXResponder::PassingScope::~PassingScope() {
  if (m_ownerAlive.IsAlive()) m_owner.m_passing.pop_back();
}

bool CSXResponder::SendNotification(CSXNotification* notification) {
  if (notification != nullptr && !notification->IsActive()) return false;
  BusyScope busy(this, kSending);
  return HandleNotification(this, notification);
}

void CSXResponder::BroadcastNotification(CSXNotification* notification) {
  if (notification != nullptr && !notification->IsActive()) return;
  BusyScope busy(this, kSending | kBroadcasting);
  HandleNotification(this, notification);
}

bool CSXResponder::HasCommandRow(int32_t id, int32_t kind) const {
  return ForEachRow(GetCommandTable(), [&](const CSXCommandRow& row) {
    return row.kind == kind && row.firstId <= id && id <= row.lastId;
  });
}
