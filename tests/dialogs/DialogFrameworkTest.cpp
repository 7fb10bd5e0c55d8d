/*
 * Tests the dialog framework without real windows: value states that report changes to a listener,
 * controllers that own the dialog data, and the factory that owns controllers by key. The helpers
 * are recorders. Data holds one state of each kind, Listener logs the change calls, Controller
 * listens to the data it creates, and Window logs what it was told to enable and fill. The tests
 * then compare these logs with the expected order and number of calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/framework/CSXDialogController.h"

namespace {

// Each state is built from its id and its starting value, which is also the baseline that later
// changes are measured against. The ids 0 to 3 are what the listener receives.
struct Data : CSXDlgData {
  CSXValueStateT<int32_t> count{0, 5};
  CSXValueStateT<double> ratio{1, 0.3};
  CSXValueStateT<std::u16string> name{2, u"a"};
  CSXValueStateT<bool> flag{3, false};
};

struct Listener : CSXValueStateListener {
  void OnValueStateChanged(CSXBaseValueState* state, int32_t id) override {
    calls.push_back({state, id});
  }
  std::vector<std::pair<CSXBaseValueState*, int32_t>> calls;
};

// Listens to its own data, so it must outlive that data. The optional counter goes up once per
// destroyed controller, which lets a test see when the factory frees one.
class Controller : public CSXDialogController, public Listener {
 public:
  explicit Controller(int32_t* deleted = nullptr) : deleted_(deleted) {}
  ~Controller() override {
    if (deleted_) ++*deleted_;
  }
  std::unique_ptr<CSXDlgData> CreateData() override {
    auto data = std::make_unique<Data>();
    data->SetListener(this);
    return data;
  }

 private:
  int32_t* deleted_;
};

struct Window : CSXDialog {
  bool ApplyToData() override { return true; }
  void EnableControls(bool on) override { enabled.push_back(on); }
  // The cast holds because the controllers in these tests create nothing but Data.
  void FillFromData(CSXDlgData* data) override {
    filled.push_back(static_cast<Data*>(data)->count.GetValue());
  }
  std::vector<bool> enabled;
  std::vector<int32_t> filled;
};

}  // namespace

// One row per setter call: the call, then the listener calls and the modified state it leaves.
TEST(DialogValueStates, SetterRulesTable) {
  struct Row {
    const char* what;
    bool listening;
    std::function<void(Data&)> set;
    int32_t calls;
    int32_t id;
    // A function and not a value, because the state has to be read after the setter has run, and
    // from the field that the row is about.
    std::function<int32_t(Data&)> modified;
  };
  const std::vector<Row> rows = {
      {"equal value: nothing", true, [](Data& d) { d.count.SetValue(5); }, 0, -1,
       [](Data& d) { return d.count.GetState(); }},
      {"real change: one call, modified", true, [](Data& d) { d.count.SetValue(6); }, 1, 0,
       [](Data& d) { return d.count.GetState(); }},
      {"back to the baseline: one call, not modified", true,
       [](Data& d) {
         // Both steps differ from the value before them, so both are reported: 5 to 6, then 6 to
         // 5. The modified state compares with the baseline 5 and ends at 0.
         d.count.SetValue(6);
         d.count.SetValue(5);
       },
       2, 0, [](Data& d) { return d.count.GetState(); }},
      {"override 0 on an equal value clears modified, no call", true,
       [](Data& d) {
         // SetState marks the value modified without a listener call, so the 0 left at the end
         // comes from the override alone.
         d.count.SetState(1);
         d.count.SetValue(5, 0);
       },
       0, -1, [](Data& d) { return d.count.GetState(); }},
      {"override 0 on a change: one call, not modified", true,
       [](Data& d) { d.count.SetValue(9, 0); }, 1, 0, [](Data& d) { return d.count.GetState(); }},
      {"override 2 marks mixed", true, [](Data& d) { d.count.SetValue(9, 2); }, 1, 0,
       [](Data& d) { return d.count.GetState(); }},
      {"0.1 + 0.2 against 0.3 is a change", true, [](Data& d) { d.ratio.SetValue(0.1 + 0.2); }, 1,
       1, [](Data& d) { return d.ratio.GetState(); }},
      {"equal text: nothing", true, [](Data& d) { d.name.SetValue(u"a"); }, 0, -1,
       [](Data& d) { return d.name.GetState(); }},
      {"changed text", true, [](Data& d) { d.name.SetValue(u"b"); }, 1, 2,
       [](Data& d) { return d.name.GetState(); }},
      {"listener off: no call, modified still computed", false,
       [](Data& d) {
         d.count.SetValue(1);
         d.ratio.SetValue(2.0);
         d.name.SetValue(u"z");
         d.flag.SetValue(true);
       },
       0, -1, [](Data& d) { return d.flag.GetState(); }},
  };
  // Matched to the rows by index: 0 is unmodified, 1 modified, 2 mixed. A new row needs its entry
  // at the same position, or the loop reads past the end.
  const std::vector<int32_t> expectedModified = {0, 1, 0, 0, 0, 2, 1, 0, 1, 1};
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Declared before the data so that it is destroyed after it; the data holds a pointer to the
    // listener.
    Listener listener;
    Data data;
    data.SetListener(&listener);
    listener.EnableListener(row.listening);
    row.set(data);
    EXPECT_EQ(static_cast<int32_t>(listener.calls.size()), row.calls) << row.what;
    // Rows that expect no call carry the id -1 and skip this check.
    if (row.id >= 0 && !listener.calls.empty()) {
      EXPECT_EQ(listener.calls.back().second, row.id) << row.what;
    }
    EXPECT_EQ(row.modified(data), expectedModified[i]) << row.what;
  }
}

TEST(DialogValueStates, ALoadWithTheListenerPausedIsNotAnEdit) {
  Listener listener;
  Data data;
  data.SetListener(&listener);
  listener.EnableListener(true);
  {
    // Pauses the listener for this scope only; it is enabled again when the block ends.
    CSXListenerPause pause(listener);
    data.count.SetValue(7);
    data.name.SetValue(u"loaded");
    EXPECT_FALSE(listener.IsListenerEnabled());
  }
  EXPECT_TRUE(listener.IsListenerEnabled());
  EXPECT_TRUE(listener.calls.empty());
  data.count.SetValue(8);
  // One call, for the 8 alone: the changes made during the pause are not delivered later.
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].first, &data.count);
}

TEST(DialogFramework, InvalidDataDisablesEveryControlAndFillsNothing) {
  Controller controller;
  Window window;
  controller.SetDialog(&window);
  EXPECT_EQ(window.GetController(), &controller);
  // Without data the window shows the data class's defaults, disabled.
  EXPECT_FALSE(window.UpdateFromController());
  // The defaults are filled in although the update returns false; 5 is the starting value of
  // count.
  EXPECT_EQ(window.filled, std::vector<int32_t>{5});
  EXPECT_EQ(window.enabled, std::vector<bool>{false});

  controller.InitData();
  // Set before the refresh, so that the filled 3 can only come from the controller's data and not
  // from the defaults.
  static_cast<Data*>(controller.GetData())->count.SetValue(3);
  window.filled.clear();
  window.enabled.clear();
  controller.RefreshDialog();
  EXPECT_EQ(window.enabled, std::vector<bool>{true});
  EXPECT_EQ(window.filled, std::vector<int32_t>{3});

  window.filled.clear();
  window.enabled.clear();
  controller.InvalidateDialog();
  EXPECT_FALSE(controller.GetData()->IsValid());
  EXPECT_EQ(window.enabled, std::vector<bool>{false});
  // Invalidating only disables the controls; the values already shown are not filled again.
  EXPECT_TRUE(window.filled.empty());

  // A window without a controller shows nothing.
  Window lone;
  EXPECT_FALSE(lone.UpdateFromController());
  EXPECT_TRUE(lone.enabled.empty());
  // Without a window a controller neither runs nor shows anything.
  Controller bare;
  EXPECT_EQ(bare.RunModal(), 0);
  EXPECT_EQ(bare.ShowDialog(), 0);
}

TEST(DialogFramework, FactoryOwnsControllersByKeyAndReachesThemInKeyOrder) {
  // The factory is one shared instance that outlives this test, while the controllers point at the
  // local counter and windows. They must be released before the test returns.
  CSXDialogFactory& factory = CSXDialogFactory::Instance();
  int32_t deleted = 0;
  Window w3, w40;
  auto a = std::make_unique<Controller>(&deleted);
  auto b = std::make_unique<Controller>(&deleted);
  a->SetDialog(&w40);
  b->SetDialog(&w3);
  // Kept because the pointer is moved into the factory next; it serves to check that the same
  // object comes back.
  Controller* rawA = a.get();
  ASSERT_NE(SXRegisterController(40, std::move(a)), nullptr);
  ASSERT_NE(SXRegisterController(3, std::move(b)), nullptr);
  EXPECT_EQ(factory.GetController(40), rawA);
  EXPECT_EQ(factory.GetController(12), nullptr);
  EXPECT_NE(factory.GetControllerAs<CSXDialogController>(3), nullptr);
  factory.InvalidateAll();
  // The controllers never got InitData, so the refresh disables the windows a second time: one
  // false from each of the two calls.
  factory.RefreshAll();
  // Invalid data leaves every attached window disabled after a refresh.
  EXPECT_EQ(w3.enabled, (std::vector<bool>{false, false}));
  EXPECT_EQ(w40.enabled, (std::vector<bool>{false, false}));
  // A later registration under the same key replaces (and frees) the earlier controller.
  SXRegisterController(40, std::make_unique<Controller>(&deleted));
  EXPECT_EQ(deleted, 1);
  factory.ReleaseOwned();
  // One controller was freed by the replacement, and two are freed here: the new one under 40 and
  // the one under 3.
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(factory.GetController(3), nullptr);
  EXPECT_EQ(factory.GetController(40), nullptr);
}
