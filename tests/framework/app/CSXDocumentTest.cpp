/*
 * Checks how a document passes undo requests to its undo manager, how it changes its path on
 * saving, and how the platform shell wraps it. The undo manager comes from the controller during
 * InitDocument, so undo calls before that have no effect. Small subclasses replace the outside
 * world: Counter is a visible undo step, SavingDocument a disk that can fail, and ShellDocument a
 * platform layer that can refuse. Two modified flags, the shell's and the document's, are combined
 * by the shell.
 */
#include "framework/app/CSXDocument.h"

#include <gtest/gtest.h>

#include "framework/app/platform/CWSXDocument.h"
#include "framework/undo/CSXMacroCommand.h"
#include "framework/undo/CSXUndoManager.h"

namespace {

class Counter : public ISXCommand {
 public:
  explicit Counter(int& value) : value_(value) {}
  const char16_t* GetName() const override { return u"count"; }
  // The comma operator drops the new count and returns true, so a count of 0 is not mistaken for a
  // failed step.
  bool Redo() override { return ++value_, true; }
  bool Undo() override { return --value_, true; }

 private:
  int& value_;
};

class Controller : public ISXDocumentController {
 public:
  int made = 0;
  int lastEvent = -1;
  // Returns a new manager for each call, so the count in made tells how often a document asked for
  // one.
  ISXUndoManager* CreateUndoManager() override {
    ++made;
    return new CSXCommandUndoManager();
  }
  void OnDocumentEvent(int32_t event) override { lastEvent = event; }
};

class SavingDocument : public CSXDocument {
 public:
  using CSXDocument::CSXDocument;
  bool saveWorks = true;
  SXString savedAs;
  // Notes the path that is current while saving runs, which lets a test see that the new path is
  // set before the save and not after it.
  bool DoSave() override {
    if (saveWorks) savedAs = *GetPathName();
    return saveWorks;
  }
};

// One step that counts up, recorded in the document's undo manager.
void CountStep(CSXDocument& doc, int& value) {
  // The document must have been initialised with a controller that makes a CSXCommandUndoManager,
  // since the cast below is unchecked. The step is run by hand and then a separate heap object is
  // recorded; the test expects a value of 1 after this, so AddCommand must not run it a second
  // time.
  doc.BeginCommand();
  auto* undo = static_cast<CSXCommandUndoManager*>(doc.GetUndoManager());
  Counter step(value);
  step.Redo();
  undo->AddCommand(new Counter(value));
  doc.EndCommand();
}

}  // namespace

TEST(SXDocument, UndoForwardsOnlyOnceInitialised) {
  Controller controller;
  CSXDocument doc(&controller);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.Undo());
  EXPECT_FALSE(doc.IsUndoEnabled());
  EXPECT_FALSE(doc.SetUndoLimit(5));
  EXPECT_EQ(doc.GetUndoLimit(), 0);
  EXPECT_EQ(doc.GetRedoCount(), 0);
  doc.BeginCommand();  // nothing to forward to: harmless
  EXPECT_FALSE(doc.IsInCommand());

  ASSERT_TRUE(doc.InitDocument());
  EXPECT_EQ(controller.made, 1);
  ASSERT_NE(doc.GetUndoManager(), nullptr);
  int value = 0;
  CountStep(doc, value);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(doc.CanUndo());
  EXPECT_TRUE(doc.UndoLast());
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(doc.CanRedo());
  EXPECT_EQ(doc.GetRedoCount(), 1);
  EXPECT_TRUE(doc.Redo());
  EXPECT_EQ(value, 1);

  doc.SetModified(true);
  doc.ResetDocument();
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(doc.CanUndo()) << "a reset document has nothing to undo";

  // Recorded so that the old manager has something to undo. CanUndo being false after the next
  // InitDocument then proves that the history was replaced.
  CountStep(doc, value);
  ASSERT_TRUE(doc.InitDocument());
  EXPECT_EQ(controller.made, 2) << "a fresh undo manager";
  EXPECT_FALSE(doc.CanUndo());

  doc.OnDocumentEvent(7);
  EXPECT_EQ(controller.lastEvent, 7);
  EXPECT_EQ(doc.GetDocument(), &doc);
  EXPECT_TRUE(doc.CheckDocument());
}

TEST(SXDocument, StoreAsKeepsTheOldPathWhenSavingFails) {
  SavingDocument doc(nullptr);
  // Only the addresses matter: they are tags that show which path data the document currently
  // holds.
  int data = 0, other = 0;
  EXPECT_FALSE(doc.StoreAs(u"/maps/a.qvid", &data)) << "never had a path";
  EXPECT_EQ(doc.GetPathName(), nullptr);
  EXPECT_TRUE(doc.savedAs.empty());

  doc.SetPath(u"/maps/a.qvid", &data);
  EXPECT_TRUE(doc.SaveDocument(u"/maps/b.qvid", &other));
  EXPECT_EQ(*doc.GetPathName(), u"/maps/b.qvid");
  EXPECT_EQ(doc.GetPathData(), &other);
  EXPECT_EQ(doc.savedAs, u"/maps/b.qvid") << "saved under the new path";

  doc.saveWorks = false;
  // The path and its data must go back together. The save fails while c.qvid is being stored, and
  // afterwards both are still those of b.qvid.
  EXPECT_FALSE(doc.StoreAs(u"/maps/c.qvid", &data));
  EXPECT_EQ(*doc.GetPathName(), u"/maps/b.qvid");
  EXPECT_EQ(doc.GetPathData(), &other);
  EXPECT_FALSE(doc.DoLoad(u"/maps/b.qvid", &data));
}

TEST(SXDocument, DefaultsOfPageAndPrinting) {
  CSXDocument doc(nullptr);
  double w = 0, h = 0;
  doc.GetPageSize(w, h);
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(h, 2970);
  doc.SetPageSize(2970, 2100);
  doc.GetPageSize(w, h);
  EXPECT_EQ(w, 2970);
  const CSXPrintingProperties& p = doc.GetPrintingProperties();
  EXPECT_EQ(p.pagesAcross * p.pagesDown, 1);
  EXPECT_EQ(p.marginLeft + p.marginTop + p.marginRight + p.marginBottom, 0);
  EXPECT_FALSE(p.flag);
  EXPECT_TRUE(doc.InitDocument()) << "without a controller it keeps no undo manager";
  EXPECT_EQ(doc.GetUndoManager(), nullptr);
  EXPECT_STREQ(CSXDocument::classID.GetName(), "CSXDocument");
}

namespace {
class ShellDocument : public CWSXDocument {
 public:
  bool platformWorks = true;
  int made = 0;
  // Gives this shell to the controller, and CreateSXDocument below passes the controller on to the
  // inner document. The inner document thus gets its undo manager through the shell's controller.
  CWSXDocumentController controller{this};

 protected:
  ISXDocument* CreateSXDocument() override {
    ++made;
    auto* doc = new CSXDocument(&controller);
    doc->InitDocument();
    return doc;
  }
  bool PlatformNewDocument() override { return platformWorks; }
  bool PlatformOpenDocument(const SXString&) override { return platformWorks; }
};
}  // namespace

TEST(SXDocument, ShellDocumentKeepsBothFlags) {
  ShellDocument shell;
  // When the platform step refuses, no inner document is created at all. The two successful calls
  // that follow share one, so made stays at 1.
  shell.platformWorks = false;
  EXPECT_FALSE(shell.OnNewDocument());
  EXPECT_EQ(shell.GetSXDocument(), nullptr);
  shell.platformWorks = true;
  ASSERT_TRUE(shell.OnNewDocument());
  ASSERT_TRUE(shell.OnNewDocument());
  EXPECT_EQ(shell.made, 1) << "made once";
  ISXDocument* doc = shell.GetSXDocument();
  EXPECT_NE(dynamic_cast<CSXCommandUndoManager*>(doc->GetUndoManager()), nullptr);

  shell.SetModifiedFlag(2);
  EXPECT_EQ(shell.GetPlatformModifiedFlag(), 2);
  EXPECT_FALSE(doc->IsModified()) << "only exactly 1 marks the document";
  EXPECT_TRUE(shell.IsModified());
  shell.SetModifiedFlag(1);
  EXPECT_TRUE(doc->IsModified());
  // Zero clears both sides: the document was marked by the 1 before, and IsModified would still be
  // true if its flag had stayed.
  shell.SetModifiedFlag(0);
  EXPECT_FALSE(shell.IsModified());
  doc->SetModified(true);
  EXPECT_TRUE(shell.IsModified()) << "the document's own changes count";

  // Opening clears the change made just above on the inner document and keeps using the same
  // object instead of creating another.
  ASSERT_TRUE(shell.OnOpenDocument(u"/maps/a.qvid"));
  EXPECT_FALSE(shell.IsModified());
  EXPECT_EQ(shell.made, 1);
}
