#pragma once
// A broadcaster that is also a listener, with a static command table per class: a notification
// whose id is a command id reaches the handler the class declares for it before it is passed
// down the responder's own listeners. Application, document, view and document-window objects
// are responders; the shell only binds its actions to these tables.
//
// Declaring a table:
//   class CMyView : public CSXResponder {
//     SX_DECLARE_COMMAND_TABLE()
//     void OnCopy();                   // kind 1, no argument
//     void OnZoom(int32_t id);         // kind 2, takes the id
//     void OnUpdateCopy(CSXCmdUI* ui); // kind 3, update handler
//   };
//   SX_BEGIN_COMMAND_TABLE(CMyView, CSXResponder)
//     SX_ON_COMMAND(kIdCopy, OnCopy)
//     SX_ON_COMMAND_RANGE(kIdZoomFirst, kIdZoomLast, OnZoom)
//     SX_ON_UPDATE(kIdCopy, OnUpdateCopy)
//   SX_END_COMMAND_TABLE()
// A class's rows are tried before those of the base class named in SX_BEGIN_COMMAND_TABLE.
// SX_DECLARE_COMMAND_TABLE leaves the access at private.

#include <cstdint>
#include <span>
#include <vector>

#include "framework/notify/CSXBroadcaster.h"

class CSXResponder;

enum SXCommandKind : int32_t {
  kSXCommandEnd = 0,
  kSXCommandHandler = 1,       // handler()
  kSXCommandIdHandler = 2,     // handler(id)
  kSXCommandUpdateHandler = 3  // handler(CSXCmdUI*)
};

using SXCommandThunk = void (*)(CSXResponder& self, int32_t id, CSXCmdUI* ui);

struct CSXCommandRow {
  int32_t kind = kSXCommandEnd;
  int32_t firstId = 0;
  int32_t lastId = 0;  // inclusive
  SXCommandThunk handler = nullptr;
};

// Rows end at the first row whose kind is not 1, 2 or 3; then the base class's table follows.
struct CSXCommandTable {
  const CSXCommandTable* base = nullptr;
  std::span<const CSXCommandRow> rows;
};

namespace sx_detail {
template <class M>
struct CommandMethod;
template <class C>
struct CommandMethod<void (C::*)()> {
  using Class = C;
  static constexpr int32_t kind = kSXCommandHandler;
};
template <class C>
struct CommandMethod<void (C::*)(int32_t)> {
  using Class = C;
  static constexpr int32_t kind = kSXCommandIdHandler;
};
template <class C>
struct CommandMethod<void (C::*)(CSXCmdUI*)> {
  using Class = C;
  static constexpr int32_t kind = kSXCommandUpdateHandler;
};

template <auto Method>
void CallCommand(CSXResponder& responder, int32_t id, CSXCmdUI* ui) {
  using Traits = CommandMethod<decltype(Method)>;
  auto& self = static_cast<typename Traits::Class&>(responder);
  if constexpr (Traits::kind == kSXCommandHandler) {
    (void)id;
    (void)ui;
    (self.*Method)();
  } else if constexpr (Traits::kind == kSXCommandIdHandler) {
    (void)ui;
    (self.*Method)(id);
  } else {
    (void)id;
    (self.*Method)(ui);
  }
}
}  // namespace sx_detail

// A row for a member handler; its kind follows from the handler's parameter.
template <auto Method>
constexpr CSXCommandRow SXCommandRow(int32_t firstId, int32_t lastId) {
  return CSXCommandRow{sx_detail::CommandMethod<decltype(Method)>::kind, firstId, lastId,
                       &sx_detail::CallCommand<Method>};
}

class CSXResponder : public CSXBroadcaster, public CSXListener {
  SX_DECLARE_RTTI(CSXResponder)

 public:
  CSXResponder() = default;
  ~CSXResponder() override;

  // Own listeners are asked with the same sender; while the sender broadcasts, all of them. A
  // notification that comes back to a responder already passing it on answers `handled`.
  // A subclass that overrides one HandleNotification adds
  // `using CSXResponder::HandleNotification;` to keep the other visible.
  virtual bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification,
                                  bool handled);
  // Runs the first matching handler of the command table; false when none matches.
  virtual bool DispatchCommand(CSXNotification* notification);
  // Subscribes or unsubscribes every id of the command table at the notification centre.
  virtual void SubscribeNotifications();
  virtual void UnsubscribeNotifications();

  // The listener part: the command table first, then the own listeners.
  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override;
  // Both go through the listener part with this responder as sender.
  bool SendNotification(CSXNotification* notification) override;
  void BroadcastNotification(CSXNotification* notification) override;

  void SubscribeHook() override { SubscribeNotifications(); }
  void UnsubscribeHook() override { UnsubscribeNotifications(); }

  // Whether the table has a row of the given kind that covers the id.
  bool HasCommandRow(int32_t id, int32_t kind) const;

  virtual const CSXCommandTable* GetCommandTable() const { return &StaticCommandTable(); }

 protected:
  static const CSXCommandTable& StaticCommandTable();

 private:
  // Marks a notification as being passed on by this responder for the length of a scope.
  class PassingScope {
   public:
    PassingScope(CSXResponder& owner, const CSXNotification* notification);
    ~PassingScope();
    PassingScope(const PassingScope&) = delete;
    PassingScope& operator=(const PassingScope&) = delete;

   private:
    CSXResponder& m_owner;
    CSXAliveWatch m_ownerAlive;
  };

  std::vector<const CSXNotification*> m_passing;
};

#define SX_DECLARE_COMMAND_TABLE()                          \
 protected:                                                 \
  static const CSXCommandTable& StaticCommandTable();       \
                                                            \
 public:                                                    \
  const CSXCommandTable* GetCommandTable() const override { \
    return &StaticCommandTable();                           \
  }                                                         \
                                                            \
 private:

#define SX_BEGIN_COMMAND_TABLE(Class, Base)                                 \
  const CSXCommandTable& Class::StaticCommandTable() {                      \
    using SXThisClass = Class;                                              \
    const CSXCommandTable* const sxBaseTable = &Base::StaticCommandTable(); \
    static constexpr CSXCommandRow sxRows[] = {
#define SX_ON_COMMAND(id, method) SXCommandRow<&SXThisClass::method>(id, id),
#define SX_ON_COMMAND_RANGE(firstId, lastId, method) \
  SXCommandRow<&SXThisClass::method>(firstId, lastId),
#define SX_ON_UPDATE(id, method) SXCommandRow<&SXThisClass::method>(id, id),
#define SX_ON_UPDATE_RANGE(firstId, lastId, method) \
  SXCommandRow<&SXThisClass::method>(firstId, lastId),
#define SX_END_COMMAND_TABLE()                               \
  CSXCommandRow {}                                           \
  }                                                          \
  ;                                                          \
  static const CSXCommandTable sxTable{sxBaseTable, sxRows}; \
  return sxTable;                                            \
  }
