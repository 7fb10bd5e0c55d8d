/*
 * Exercises an in-place edit substrate together with its editors and checks the order in which
 * they call each other. Both doubles append to one shared log, so comparing a single vector proves
 * how the hooks of the two sides interleave. The fixture attaches two editors; the tests then
 * begin, end, cancel or switch edits and compare the log, clearing it first where the opening
 * calls would only be noise.
 */
#include "view/views/CSXSubstrateInplaceEdit.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class TestSubstrate : public CSXSubstrateInplaceEdit {
 public:
  explicit TestSubstrate(Log& log) : log_(log) {}
  void FocusView() override { log_.push_back("FocusView"); }
  void OnBeforeEndEdit() override { log_.push_back("OnBeforeEndEdit"); }
  void OnAfterEndEdit() override { log_.push_back("OnAfterEndEdit"); }
  void OnCommitBegin(CSXCustomInplaceEdit*) override { log_.push_back("OnCommitBegin"); }
  void OnCommitEnd(CSXCustomInplaceEdit*) override { log_.push_back("OnCommitEnd"); }

 private:
  Log& log_;
};

class TestEditor : public CSXCustomInplaceEdit {
 public:
  TestEditor(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  std::function<void()> onCommit;
  // Close hands out the address of this member, which gives each editor a distinct result pointer;
  // the number stored in it is not read.
  int closeResult = 77;

  void* OpenAt(const SXRectD&, double x, double y) override {
    log_.push_back(name_ + ".OpenAt " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return this;
  }
  void* Open(const SXRectD&, int32_t caret) override {
    log_.push_back(name_ + ".Open " + std::to_string(caret));
    return this;
  }
  void* Close() override {
    log_.push_back(name_ + ".Close");
    return &closeResult;
  }
  // The " data" suffix appears only if the edit data was set before Start ran, so the log pins
  // that order too.
  void Start() override { log_.push_back(name_ + ".Start" + (GetEditData() ? " data" : "")); }
  void Commit() override {
    log_.push_back(name_ + ".Commit" + (GetEditData() ? " data" : ""));
    if (onCommit) onCommit();
  }

 private:
  Log& log_;
  std::string name_;
};

struct Fixture {
  // Declared first because the substrate and both editors keep references to it; it is therefore
  // destroyed last.
  Log log;
  TestSubstrate substrate{log};
  TestEditor a{log, "a"};
  TestEditor b{log, "b"};
  CSXInplaceEditBaseData data;
  Fixture() {
    EXPECT_EQ(substrate.AttachEditor(&a), &a);
    substrate.AttachEditor(&b);
  }
};

TEST(InplaceEditTest, SecondEditCommitsTheFirstInOrder) {
  Fixture f;
  EXPECT_EQ(f.substrate.BeginEditAt(&f.a, &f.data, SXRectD(), 3, 4), &f.a);
  EXPECT_EQ(f.a.GetEditData(), &f.data);
  // Editor a is still open here, so its whole end sequence, commit included, must be logged before
  // b.Start. The caret of -1 arrives unchanged.
  EXPECT_EQ(f.substrate.BeginEdit(&f.b, &f.data, SXRectD(), -1), &f.b);
  EXPECT_EQ(f.log, (Log{"a.Start data", "a.OpenAt 3,4", "OnBeforeEndEdit", "OnCommitBegin",
                        "a.Commit data", "OnCommitEnd", "a.Close", "OnAfterEndEdit", "b.Start data",
                        "b.Open -1"}));
  EXPECT_EQ(f.a.GetEditData(), nullptr);
  EXPECT_EQ(f.substrate.GetCurrentEditor(), &f.b);
}

TEST(InplaceEditTest, NothingOpenAnswersFalse) {
  Fixture f;
  EXPECT_FALSE(f.substrate.EndEdit());
  EXPECT_FALSE(f.substrate.CancelEdit());
  // With no editor current before the call, the answer is the substrate's own address and not
  // null.
  EXPECT_EQ(f.substrate.SetCurrentEditor(nullptr), static_cast<void*>(&f.substrate));
  EXPECT_TRUE(f.log.empty());
}

TEST(InplaceEditTest, ReentrantEndDoesNotCommitTwice) {
  Fixture f;
  f.substrate.BeginEdit(&f.a, &f.data, SXRectD(), 0);
  // Both nested calls answer true, yet they leave no entries in the log: the outer EndEdit carries
  // on and commits once.
  f.a.onCommit = [&] {
    EXPECT_TRUE(f.substrate.EndEdit());
    EXPECT_TRUE(f.substrate.CancelEdit());
  };
  f.log.clear();
  EXPECT_TRUE(f.substrate.EndEdit());
  EXPECT_EQ(f.log, (Log{"OnBeforeEndEdit", "OnCommitBegin", "a.Commit data", "OnCommitEnd",
                        "a.Close", "OnAfterEndEdit"}));
  EXPECT_EQ(f.substrate.GetCurrentEditor(), nullptr);
  EXPECT_FALSE(f.substrate.IsBusy());
}

TEST(InplaceEditTest, EnterCommitsEscapeCancelsBothGiveTheFocusBack) {
  Fixture f;
  f.substrate.BeginEdit(&f.a, &f.data, SXRectD(), 0);
  f.log.clear();
  EXPECT_FALSE(f.a.OnEditKey(nullptr, 'x'));
  EXPECT_TRUE(f.a.OnEditKey(nullptr, CSXCustomInplaceEdit::kEscape));
  // Cancelling skips the commit and its surrounding hooks. The earlier 'x' was not consumed and
  // left no entry either.
  EXPECT_EQ(f.log, (Log{"a.Close", "FocusView"}));
  EXPECT_EQ(f.a.GetEditData(), nullptr);

  f.substrate.BeginEdit(&f.a, &f.data, SXRectD(), 0);
  f.log.clear();
  EXPECT_TRUE(f.a.OnEditKey(nullptr, CSXCustomInplaceEdit::kEnter));
  EXPECT_EQ(f.log, (Log{"OnBeforeEndEdit", "OnCommitBegin", "a.Commit data", "OnCommitEnd",
                        "a.Close", "OnAfterEndEdit", "FocusView"}));

  // This editor was never attached to a substrate, so even Enter goes unused.
  TestEditor loose(f.log, "loose");
  EXPECT_FALSE(loose.OnEditKey(nullptr, CSXCustomInplaceEdit::kEnter));
}

TEST(InplaceEditTest, SwitchingEditorsAnswersTheClosedOnesResult) {
  Fixture f;
  EXPECT_EQ(f.substrate.SetCurrentEditor(&f.a), static_cast<void*>(&f.substrate));
  EXPECT_EQ(f.substrate.SetCurrentEditor(&f.b), static_cast<void*>(&f.a.closeResult));
  // Switching through SetCurrentEditor closes the old editor without committing it, and starts or
  // opens neither.
  EXPECT_EQ(f.log, (Log{"a.Close"}));
}

}  // namespace
