// Deliveries, edits and workers whose callbacks destroy what the caller still holds. Each row
// builds a small scene, lets a handler destroy something in the middle of the call, and names
// what was reached afterwards; ASan (with -DIDEORA_SANITIZE=ON) reports any touch of a freed
// object.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/CSXDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/notify/CSXNotificationCenter.h"
#include "framework/notify/CSXResponder.h"
#include "framework/platform/SXMessageBox.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "tests/framework/kernel/KernelTestObjects.h"
#include "tests/framework/undo/UndoTestObjects.h"
#include "view/spelling/CQVSpellCheckerEngine.h"
#include "view/spelling/CSpellCheckHelper.h"
#include "view/spelling/CSpellLanguage.h"
#include "view/spelling/SXSpellSettings.h"
#include "view/text/CSXRichTextService.h"
#include "view/views/CSXSubstrateInplaceEdit.h"
#include "view/views/CSXView.h"

namespace {

using Trace = std::vector<std::string>;
using Action = std::function<void()>;
using ideora::test::CTestItem;

// Runs a copy of the action: the object holding it may be gone once the action has run.
void Run(const Action& action) {
  // An empty action is skipped. The copy lives until the statement ends, so a lambda that deletes
  // its own holder still finds its captures alive.
  if (Action copy = action) copy();
}

constexpr int32_t kClose = 100;

// A plain listener: notes its name, runs its action, and touches nothing of itself afterwards.
class Probe : public CSXListener {
 public:
  Probe(std::string name, Trace& trace) : name(std::move(name)), m_trace(trace) {}
  std::string name;
  Action action;
  bool HandleNotification(CSXBroadcaster*, CSXNotification*) override {
    // Recorded before the action runs, since this object may no longer exist afterwards.
    m_trace.push_back(name);
    Run(action);
    // Answering false keeps a send going, so the trace shows which listeners were still reached. A
    // constant is returned because no member may be read here.
    return false;
  }

 private:
  Trace& m_trace;
};

// A responder with a "close" command whose handler runs an action.
class Closer : public CSXResponder {
  SX_DECLARE_COMMAND_TABLE()

 public:
  Closer(std::string name, Trace& trace) : name(std::move(name)), m_trace(trace) {}
  std::string name;
  Action onClose;

 private:
  // Nothing may follow the action in this handler: it can delete the responder, and the member
  // name with it.
  void OnClose() {
    m_trace.push_back(name + ".close");
    Run(onClose);
  }
  Trace& m_trace;
};

SX_BEGIN_COMMAND_TABLE(Closer, CSXResponder)
SX_ON_COMMAND(kClose, OnClose)
SX_END_COMMAND_TABLE()

// A responder without commands: it only passes notifications on.
class Relay : public CSXResponder {};

// A view whose left button runs an action; a click answers handled.
class ClickView : public CSXView {
 public:
  ClickView(std::string name, Trace& trace) : name(std::move(name)), m_trace(trace) {}
  std::string name;
  Action onClick;
  bool OnLButtonDown(double, double, int32_t, int32_t) override {
    m_trace.push_back(name + ".click");
    Run(onClick);
    // Claims the click without reading a member, as the view may have been deleted by its own
    // action.
    return true;
  }

 private:
  Trace& m_trace;
};

// The kernel-message counterpart of the plain listener: trace first, then the action, then an
// unhandled answer that lets the dispatch go on.
class Observer : public ISXKernelMessageListener {
 public:
  Observer(std::string name, Trace& trace) : name(std::move(name)), m_trace(trace) {}
  std::string name;
  Action action;
  bool OnKernelMessage(SXKernelMessage&) override {
    m_trace.push_back(name);
    Run(action);
    return false;
  }

 private:
  Trace& m_trace;
};

// The commit-begin hook is not overridden here, so expected traces show only "commit end" of that
// pair.
class Substrate : public CSXSubstrateInplaceEdit {
 public:
  explicit Substrate(Trace& trace) : m_trace(trace) {}
  void FocusView() override { m_trace.push_back("focus"); }
  void OnBeforeEndEdit() override { m_trace.push_back("before"); }
  void OnAfterEndEdit() override { m_trace.push_back("after"); }
  void OnCommitEnd(CSXCustomInplaceEdit*) override { m_trace.push_back("commit end"); }

 private:
  Trace& m_trace;
};

class Editor : public CSXCustomInplaceEdit {
 public:
  Editor(std::string name, Trace& trace) : m_name(std::move(name)), m_trace(trace) {}
  Action onCommit;
  void* OpenAt(const SXRectD&, double, double) override { return Note("open"); }
  void* Open(const SXRectD&, int32_t) override { return Note("open"); }
  void* Close() override { return Note("close"); }
  void Start() override { Note("start"); }
  // The action comes last because it may delete this editor; the note needs the name and trace
  // while they still exist.
  void Commit() override {
    Note("commit");
    Run(onCommit);
  }

 private:
  void* Note(const char* what) {
    m_trace.push_back(m_name + "." + what);
    // Open and Close thus answer a non-null pointer.
    return this;
  }
  std::string m_name;
  Trace& m_trace;
};

// Listener sets are ordered by address, so the three are named "a", "b" and "c" in address
// order. Each has a heap block of its own, so that ASan sees any touch after it is destroyed.
template <class T>
struct Three {
  explicit Three(Trace& trace) {
    // All three blocks exist at once before any is named, so their addresses are distinct. Blocks
    // at 0x30, 0x10 and 0x20, for instance, end up as c, a and b.
    std::unique_ptr<T> made[] = {std::make_unique<T>("", trace), std::make_unique<T>("", trace),
                                 std::make_unique<T>("", trace)};
    // std::less gives a total order even for pointers to unrelated objects, which the built-in
    // comparison does not promise.
    std::sort(std::begin(made), std::end(made),
              [](const auto& x, const auto& y) { return std::less<T*>()(x.get(), y.get()); });
    a = std::move(made[0]);
    b = std::move(made[1]);
    c = std::move(made[2]);
    // Names are given only after sorting, so "a" is the one a delivery reaches first and its
    // action can affect the other two.
    a->name = "a";
    b->name = "b";
    c->name = "c";
  }
  std::unique_ptr<T> a, b, c;
};

std::string Result(bool handled) {
  return handled ? "handled" : "unhandled";
}

// ---- notifications

Trace ListenerDestroysItself() {
  Trace trace;
  CSXBroadcaster broadcaster;
  Three<Probe> p(trace);
  // The listener is deleted from inside its own handler, while the broadcaster is still going
  // through its listeners.
  p.a->action = [&] { p.a.reset(); };
  broadcaster.AddListener(&*p.a);
  broadcaster.AddListener(&*p.b);
  // The probes ignore the notification, so null will do. Reaching b afterwards and ending
  // "unhandled" shows that losing a did not end the send.
  trace.push_back(Result(broadcaster.SendNotification(nullptr)));
  // One listener is left because the deleted one took itself out of the set.
  trace.push_back(std::to_string(broadcaster.GetListeners().size()) + " left");
  return trace;
}

Trace ListenerDestroysASiblingNotYetReached() {
  Trace trace;
  CSXNotificationCenter center;
  Three<Probe> p(trace);
  // Here b is deleted while still waiting for its turn; the delivery must skip it and go on to c.
  p.a->action = [&] { p.b.reset(); };
  for (Probe* probe : {&*p.a, &*p.b, &*p.c}) center.Subscribe(7, probe);
  CSXNotification n(7);
  center.BroadcastNotification(&n);
  // Taking b out in the middle of the delivery must not cost c its subscription to the same id.
  trace.push_back(center.IsSubscribed(7, &*p.c) ? "c subscribed" : "c lost");
  return trace;
}

Trace ListenerDestroysTheBroadcaster() {
  Trace trace;
  auto broadcaster = std::make_unique<CSXBroadcaster>();
  Three<Probe> p(trace);
  // The broadcaster is deleted during its own loop, so the broadcast must stop: b never appears in
  // the trace.
  p.a->action = [&] { broadcaster.reset(); };
  broadcaster->AddListener(&*p.a);
  broadcaster->AddListener(&*p.b);
  broadcaster->BroadcastNotification(nullptr);
  // The destroyed broadcaster must also have removed itself from the lists of listeners it did not
  // reach, or b would keep a dangling pointer.
  trace.push_back(p.b->GetBroadcasters().empty() ? "b unlinked" : "b linked");
  return trace;
}

// The "close" command deletes the document that routed it down to the view.
Trace HandlerDestroysTheRoutingResponder() {
  Trace trace;
  Relay app;
  auto document = std::make_unique<Relay>();
  Three<Closer> views(trace);
  views.a->name = "view";
  // The document is deleted while its own delivery is still on the call stack, two levels below
  // app.
  views.a->onClose = [&] { document.reset(); };
  app.AddListener(document.get());
  document->AddListener(&*views.a);
  document->AddListener(&*views.b);
  CSXNotification close(kClose);
  // The handled answer must still travel up to app through the deleted document's frame. It also
  // ends the send, so view b is not asked.
  trace.push_back(Result(app.SendNotification(&close)));
  // Deleting the document has to unlink it from app as well, even though app is in the middle of
  // sending to it.
  trace.push_back(app.GetListeners().empty() ? "app has no document" : "app keeps it");
  return trace;
}

Trace CommandHandlerDestroysItsResponder() {
  Trace trace;
  Relay app;
  auto window = std::make_unique<Closer>("window", trace);
  Probe below("below", trace);
  // The window deletes itself from its command handler, after which its own listeners must not be
  // looked at.
  window->onClose = [&] { window.reset(); };
  window->AddListener(&below);
  app.AddListener(window.get());
  CSXNotification close(kClose);
  // The command counts as handled although its responder is gone, and "below" is missing from the
  // trace.
  trace.push_back(Result(app.SendNotification(&close)));
  return trace;
}

// The sender of a broadcast goes away while a responder below passes it on.
Trace HandlerDestroysTheSender() {
  Trace trace;
  auto sender = std::make_unique<Relay>();
  Relay middle;
  Three<Probe> p(trace);
  p.a->action = [&] { sender.reset(); };
  sender->AddListener(&middle);
  middle.AddListener(&*p.a);
  middle.AddListener(&*p.b);
  // Only the sender is deleted; middle, which is looping over its listeners, is still alive. The
  // delivery stops all the same, so b is not reached.
  sender->BroadcastNotification(nullptr);
  trace.push_back(middle.GetBroadcasters().empty() ? "middle unlinked" : "middle linked");
  return trace;
}

Trace ResponderListeningToItself() {
  Trace trace;
  Relay self;
  // A loop of one: passing a notification on without a guard would call the same responder again
  // without end.
  self.AddListener(&self);
  CSXNotification n(1);
  trace.push_back(Result(self.SendNotification(&n)));
  self.BroadcastNotification(&n);
  // This entry is reached only if the broadcast returned, which is the point of the scene.
  trace.push_back("broadcast ended");
  return trace;
}

Trace RespondersListeningToEachOther() {
  Trace trace;
  Relay a;
  Relay b;
  Probe probe("probe", trace);
  a.AddListener(&b);
  b.AddListener(&a);
  // The probe hangs behind the loop formed by a and b. It must be reached exactly once, whether b
  // passes the notification to a or to the probe first.
  b.AddListener(&probe);
  CSXNotification n(1);
  trace.push_back(Result(a.SendNotification(&n)));
  return trace;
}

// ---- views

Trace ViewDestroyedByItsDelegate() {
  Trace trace;
  CSXView host;
  Three<ClickView> views(trace);
  Probe below("below a", trace);
  views.a->onClick = [&] { views.a.reset(); };
  // A listener below the doomed view. Once that view is gone its further delivery must stop, so
  // "below a" stays out of the trace.
  views.a->AddListener(&below);
  host.AddListener(&*views.a);
  host.AddListener(&*views.b);
  CSXNotificationMouse m(CSXNotificationMouse::kLButtonDown, 1, 2, 0);
  // A broadcast goes on whether or not a view handled it, so b must still get its click after a
  // has been deleted.
  host.BroadcastNotification(&m);
  trace.push_back(host.GetListeners().size() == 1 ? "host keeps b" : "host lost track");
  return trace;
}

Trace ViewDestroysTheHostRoutingToIt() {
  Trace trace;
  auto host = std::make_unique<CSXView>();
  Three<ClickView> views(trace);
  // The host is deleted while it routes the click, so b gets none, yet b must be unlinked from it.
  views.a->onClick = [&] { host.reset(); };
  host->AddListener(&*views.a);
  host->AddListener(&*views.b);
  CSXNotificationMouse m(CSXNotificationMouse::kLButtonDown, 1, 2, 0);
  host->BroadcastNotification(&m);
  trace.push_back(views.b->GetBroadcasters().empty() ? "b unlinked" : "b linked");
  return trace;
}

// ---- in-place editing

Trace CommitDestroysTheSubstrate() {
  Trace trace;
  auto substrate = std::make_unique<Substrate>(trace);
  Editor editor("e", trace);
  substrate->AttachEditor(&editor);
  // Edit data is optional here; the scene only needs an open edit.
  substrate->BeginEdit(&editor, nullptr, SXRectD(), 0);
  // Set after the edit has begun; it fires in the middle of the commit that Enter triggers below.
  editor.onCommit = [&] { substrate.reset(); };
  // The deleted substrate cannot send its later hooks, so "commit end", "after" and "focus" are
  // absent. The editor is still closed, because destroying a substrate closes its open edit.
  editor.OnEditKey(nullptr, CSXCustomInplaceEdit::kEnter);
  trace.push_back(editor.GetSubstrate() ? "substrate" : "no substrate");
  // The editor outlives the substrate and must have dropped its pointer to it, so the same key now
  // does nothing.
  trace.push_back(editor.OnEditKey(nullptr, CSXCustomInplaceEdit::kEnter) ? "key used"
                                                                          : "key unused");
  return trace;
}

Trace CommitDestroysTheEditor() {
  Trace trace;
  Substrate substrate(trace);
  auto editor = std::make_unique<Editor>("e", trace);
  substrate.AttachEditor(editor.get());
  substrate.BeginEdit(editor.get(), nullptr, SXRectD(), 0);
  // The editor is deleted inside its own Commit. Its close and the "commit end" hook are skipped,
  // but the substrate still reaches "after".
  editor->onCommit = [&] { editor.reset(); };
  // The edit counts as ended even though its editor did not survive, and no current editor may
  // remain.
  trace.push_back(Result(substrate.EndEdit()));
  trace.push_back(substrate.GetCurrentEditor() ? "editing" : "idle");
  return trace;
}

Trace SubstrateDestroyedWhileEditing() {
  Trace trace;
  auto substrate = std::make_unique<Substrate>(trace);
  Editor editor("e", trace);
  substrate->AttachEditor(&editor);
  substrate->BeginEdit(&editor, nullptr, SXRectD(), 0);
  // With no commit in progress, destruction just closes the edit: the trace has "e.close" but
  // neither "before" nor "e.commit".
  substrate.reset();
  trace.push_back(editor.OnEditKey(nullptr, CSXCustomInplaceEdit::kEscape) ? "key used"
                                                                           : "key unused");
  return trace;
}

Trace EditorDestroyedWhileEditing() {
  Trace trace;
  Substrate substrate(trace);
  auto editor = std::make_unique<Editor>("e", trace);
  Editor next("next", trace);
  substrate.AttachEditor(editor.get());
  substrate.AttachEditor(&next);
  substrate.BeginEdit(editor.get(), nullptr, SXRectD(), 0);
  // The substrate must forget the deleted editor, so ending or cancelling afterwards finds nothing
  // open and both answer "unhandled".
  editor.reset();
  trace.push_back(Result(substrate.EndEdit()));
  trace.push_back(Result(substrate.CancelEdit()));
  // A complete edit with the second editor shows that the substrate is not stuck in a busy or
  // half-open state.
  substrate.BeginEdit(&next, nullptr, SXRectD(), 0);
  trace.push_back(Result(substrate.EndEdit()));
  return trace;
}

// ---- kernel

Trace ObserverDestroysOneNotYetReached() {
  Trace trace;
  CSXKernelMessageBroadcaster messages;
  Three<Observer> o(trace);
  o.a->action = [&] { o.b.reset(); };
  for (Observer* observer : {&*o.a, &*o.b, &*o.c}) messages.AddObserver(observer);
  SXKernelMessage message;
  // The trace runs from a straight to c, and no observer claims the message.
  trace.push_back(Result(messages.DispatchToFirstHandler(message)));
  return trace;
}

Trace ObserverDestroysTheBroadcaster() {
  Trace trace;
  auto messages = std::make_unique<CSXKernelMessageBroadcaster>();
  Three<Observer> o(trace);
  o.a->action = [&] { messages.reset(); };
  messages->AddObserver(&*o.a);
  messages->AddObserver(&*o.b);
  SXKernelMessage message;
  // The dispatch has to return normally from a deleted broadcaster: b is not called and the answer
  // is "unhandled".
  trace.push_back(Result(messages->DispatchToFirstHandler(message)));
  // The surviving observer must not keep pointing at the destroyed broadcaster.
  trace.push_back(o.b->GetBroadcaster() ? "b linked" : "b unlinked");
  return trace;
}

// A listener that answers every event with another one.
class Echo : public CSXEventListenerT<CSXEventEnum> {
 public:
  explicit Echo(CSXKernel& kernel) : m_kernel(kernel) {}
  int passes = 0;
  int OnEvent(Event&) override {
    ++passes;
    // Posting from inside the handler gives the event manager new work each time, so without a
    // limit the passes would never run out.
    m_kernel.PostKernelPropertyEvent(1);
    return 0;
  }

 private:
  CSXKernel& m_kernel;
};

Trace ListenerThatAlwaysPostsAgain() {
  Trace trace;
  ideora::test::TestKernel k;
  // Keeps message box requests in a list, so the error raised by the endless posting can be
  // counted.
  CSXHeadlessMessageBoxPresenter presenter;
  CSXMessageBoxPresenterScope scope(&presenter);
  CTestItem* item = k.manager->AddItem(1);
  // Drops the undo step from adding the item; CanUndo further down then speaks only about the
  // failed change.
  k.undo.ClearHistory();
  Echo echo(*k.kernel);
  k.kernel->GetKernelEventManager()->AttachListener(&echo);

  k.kernel->BeginChange();
  item->State()->value = 2;
  k.kernel->PostKernelPropertyEvent(1);
  // Giving up on the repeated passes makes the whole change fail, and it is then rolled back: the
  // value returns from 2 to 1 and no undo step remains.
  trace.push_back(k.kernel->EndChange() ? "completed" : "failed");
  // The count must equal the limit exactly; stopping earlier would be reported as "unbounded" too.
  trace.push_back(echo.passes == CSXKernelEventManager::kMaxRepeatPasses ? "bounded" : "unbounded");
  trace.push_back(std::to_string(presenter.Requests().size()) + " reported");
  trace.push_back("value " + std::to_string(item->State()->value));
  trace.push_back(k.undo.CanUndo() ? "undoable" : "nothing to undo");
  // The next change completes as usual.
  k.kernel->GetKernelEventManager()->DetachListener(&echo);
  k.kernel->BeginChange();
  item->State()->value = 3;
  trace.push_back(k.kernel->EndChange() ? "completed" : "failed");
  trace.push_back("value " + std::to_string(item->State()->value));
  return trace;
}

// ---- undo

class Controller : public ISXDocumentController {
 public:
  ISXUndoManager* CreateUndoManager() override { return new CSXStateUndoManager(); }
};

Trace CancelWithoutAnOpenStep() {
  Trace trace;
  Controller controller;
  CSXDocument document(&controller);
  document.InitDocument();
  // The downcast holds because the controller above creates exactly this type.
  auto* undo = static_cast<CSXStateUndoManager*>(document.GetUndoManager());
  // Optional storage delays construction until the undo manager exists and a command is open, so
  // creating the object belongs to the first step.
  std::optional<ideora::test::SampleObject> object;
  document.BeginCommand();
  object.emplace(undo);
  object->State()->value = 1;
  document.EndCommand();

  // No command is open at this point, so cancelling must answer false and leave the history as it
  // is.
  trace.push_back(document.CancelCommand() ? "cancelled" : "nothing to cancel");
  document.BeginCommand();
  object->State()->value = 2;
  document.EndCommand();
  trace.push_back("value " + std::to_string(object->Value()));
  // One undo takes back only the second command, 2 to 1. A cancel that had upset the step count
  // would show up here or in the value before it.
  document.UndoLast();
  trace.push_back("undone to " + std::to_string(object->Value()));
  return trace;
}

// An item deleted in a step that then leaves the history is freed; references to it resolve to
// null instead of reaching freed memory.
Trace ReferenceOutlivesItsObject(bool byLimit) {
  Trace trace;
  ideora::test::TestKernel k;
  CTestItem* keeper = k.manager->AddItem(1);
  CTestItem* doomed = k.manager->AddItem(2);
  k.kernel->BeginChange();
  // One reference lives inside another item's undoable state; the one declared below lives outside
  // the kernel's state. Both have to notice that the object is gone.
  keeper->State()->link.Set(doomed);
  k.kernel->EndChange();
  const CSXObjectPtrT<CTestItem> outside(doomed);
  k.manager->DeleteItem(doomed);
  if (byLimit) {
    // With room for a single step, the change that follows pushes the deletion out of the history,
    // and the deleted item is freed with it.
    k.undo.SetLimit(1);
    k.kernel->BeginChange();
    keeper->State()->value = 5;
    k.kernel->EndChange();
  } else {
    // Clearing reaches the same end directly by dropping the step that kept the deleted item
    // alive.
    k.undo.ClearHistory();
  }
  // The reference still knows its id after the object is freed, so the lookup can be made and must
  // find nothing.
  trace.push_back(k.Objects().FindObject(outside.GetID()) ? "kept" : "freed");
  trace.push_back(outside.Get() == nullptr && outside.IsNull() ? "outside null" : "outside set");
  trace.push_back(keeper->State()->link.Get() == nullptr ? "link null" : "link set");
  trace.push_back(keeper->State()->link.IsValid(k.Objects()) ? "valid" : "invalid");
  return trace;
}

// ---- spelling

class TextControl : public ISpellCheckControl {
 public:
  SXString text;
  SXString GetPlainText() override { return text; }
  SXString GetRtfText() override { return SXString(); }
  void SetSel(int32_t, int32_t) override {}
  void ReplaceSel(SXStringView) override {}
  void Invalidate() override {}
  void Copy() override {}
  void Cut() override {}
  void Paste() override {}
  void FontDialog() override {}
};

// The preferences discard the program's engine while a focused control is being checked.
Trace EngineDiscardedWhileCheckersRun() {
  Trace trace;
  CSpellLanguage english("en_US");
  auto engine = std::make_shared<CQVSpellCheckerEngine>();
  if (!engine->AddLanguage(CSpellLanguage::DefaultDictionaryFolders(), &english)) {
    // This trace matches no expected result, so a machine without the dictionary fails the row
    // instead of passing it unnoticed.
    return {"no dictionary"};
  }
  SetSpellCheckerEngine(std::move(engine));
  TextControl control;
  control.text = u"good wrng";
  CSpellCheckHelper helper(control, GetSpellCheckerEngine());
  helper.Start();
  // The helper received the engine before this and has already started. Replacing the program's
  // engine with null must not take it away from the running checks.
  SetSpellCheckerEngine(nullptr);
  control.text = u"good wrng and xqzt";
  helper.OnTextChanged();
  // Checking runs in the background, so the count is read only once the helper is idle. Both
  // "wrng" and "xqzt" should be found.
  helper.WaitIdle();
  trace.push_back(helper.IsMisspellingCount(2) ? "2 misspelt" : "wrong count");
  // Offset 6 lies inside "wrng", which covers offsets 5 to 8, so a context menu is expected for
  // that word.
  trace.push_back(helper.PrepareContextMenu(6) ? "menu" : "no menu");
  helper.Stop();
  return trace;
}

// One row of the table: a label for failure messages, the scene to run, and the exact trace it
// must produce.
struct Case {
  const char* name;
  std::function<Trace()> run;
  Trace expected;
};

}  // namespace

TEST(Lifetime, CallOutsThatDestroyWhatTheCallerHolds) {
  const Case cases[] = {
      {"a listener destroys itself; the send goes on",
       ListenerDestroysItself,
       {"a", "b", "unhandled", "1 left"}},
      {"a listener destroys a sibling not yet reached",
       ListenerDestroysASiblingNotYetReached,
       {"a", "c", "c subscribed"}},
      {"a listener destroys the broadcaster; the broadcast stops",
       ListenerDestroysTheBroadcaster,
       {"a", "b unlinked"}},
      {"a close command deletes the document that routed it",
       HandlerDestroysTheRoutingResponder,
       {"view.close", "handled", "app has no document"}},
      {"a command handler destroys its own responder",
       CommandHandlerDestroysItsResponder,
       {"window.close", "handled"}},
      {"a listener destroys the sender of the delivery",
       HandlerDestroysTheSender,
       {"a", "middle unlinked"}},
      {"a responder listening to itself",
       ResponderListeningToItself,
       {"unhandled", "broadcast ended"}},
      {"responders listening to each other",
       RespondersListeningToEachOther,
       {"probe", "unhandled"}},
      {"a view destroyed by its own delegate",
       ViewDestroyedByItsDelegate,
       {"a.click", "b.click", "host keeps b"}},
      {"a view destroys the host routing to it",
       ViewDestroysTheHostRoutingToIt,
       {"a.click", "b unlinked"}},
      {"the commit destroys the substrate",
       CommitDestroysTheSubstrate,
       {"e.start", "e.open", "before", "e.commit", "e.close", "no substrate", "key unused"}},
      {"the commit destroys the editor",
       CommitDestroysTheEditor,
       {"e.start", "e.open", "before", "e.commit", "after", "handled", "idle"}},
      {"the substrate is destroyed while an edit is open",
       SubstrateDestroyedWhileEditing,
       {"e.start", "e.open", "e.close", "key unused"}},
      {"the editor is destroyed while an edit is open",
       EditorDestroyedWhileEditing,
       {"e.start", "e.open", "unhandled", "unhandled", "next.start", "next.open", "before",
        "next.commit", "commit end", "next.close", "after", "handled"}},
      {"a kernel-message observer destroys one not yet reached",
       ObserverDestroysOneNotYetReached,
       {"a", "c", "unhandled"}},
      {"a kernel-message observer destroys the broadcaster",
       ObserverDestroysTheBroadcaster,
       {"a", "unhandled", "b unlinked"}},
      {"a kernel event listener that always posts again",
       ListenerThatAlwaysPostsAgain,
       {"failed", "bounded", "1 reported", "value 1", "nothing to undo", "completed", "value 3"}},
      {"a cancel without an open step",
       CancelWithoutAnOpenStep,
       {"nothing to cancel", "value 2", "undone to 1"}},
      {"a reference to an object freed by the undo limit",
       [] { return ReferenceOutlivesItsObject(true); },
       {"freed", "outside null", "link null", "invalid"}},
      {"a reference to an object freed by clearing the history",
       [] { return ReferenceOutlivesItsObject(false); },
       {"freed", "outside null", "link null", "invalid"}},
      {"the spelling engine is discarded while checkers run",
       EngineDiscardedWhileCheckersRun,
       {"2 misspelt", "menu"}},
  };
  for (const Case& c : cases) {
    // Adds the row's label to failures in this pass. The check below is non-fatal, so one mismatch
    // does not keep later rows from running.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.expected);
  }
}
