/*
 * Checks the quick symbols from a topic's list up to the pictures shown for them. The fixture
 * tests edit the symbol list of a real map topic and read it back after a toggle or an
 * intersection. The loading tests write small images into a temporary folder, point the
 * application-wide app folder at it and only then call Load, which reads the sets below that
 * folder. That folder is shared state, so a test that loads sets its own first. The last test puts
 * the picture provider on top of a loaded library.
 */
#include "document/symbols/CLMQSymbolLibrary.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>

#include "document/services/ILMAppFunctions.h"
#include "document/startup/LMStartup.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProject.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class QSymbolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    LMDocumentStartup();
    kernel_ = LMCreateMapKernel(&undo_);
    CLPProject* page = LMAddMapPage(*kernel_);
    auto* branches =
        GetManagerAs<CLMBranchManager>(*kernel_->GetObjectManager(), ll_LMBranchManager);
    // The root branch of the new page serves as the topic; topic_ is a plain pointer into the map
    // that kernel_ holds.
    topic_ = branches->GetRootBranchPos(page)->GetBranch();
  }
  // Empties the list from the front, then adds with position -1, which appends, so the topic holds
  // the symbols in the order given.
  void SetSymbols(std::initializer_list<int32_t> symbols) {
    while (topic_->GetQuickSymbolCount() > 0) topic_->RemoveQuickSymbolAt(0);
    for (int32_t s : symbols) topic_->AddQuickSymbol(s, -1);
  }
  std::vector<int32_t> Symbols() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < topic_->GetQuickSymbolCount(); ++i) {
      out.push_back(topic_->GetQuickSymbol(i));
    }
    return out;
  }

  // Declared before kernel_, which is given its address: members are destroyed in reverse order,
  // so the kernel goes first.
  CSXStateUndoManager undo_;
  std::unique_ptr<CSXKernel> kernel_;
  ILMBranch* topic_ = nullptr;
  CLMQSymbolLibrary library_;
};

TEST_F(QSymbolFixture, ToggleReplacesWithinAGroup) {
  SetSymbols({3, 5, 12});
  // 5 and 7 share a group, so 7 takes over the slot of 5 in the middle of the list. Toggling 7
  // again removes it without bringing 5 back.
  library_.ToggleSymbol(topic_, 7);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{3, 7, 12}));
  library_.ToggleSymbol(topic_, 7);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{3, 12}));
  // No listed symbol shares a group with 30, so it goes to the end; 10 then finds 12 from its own
  // group and replaces it in place.
  library_.ToggleSymbol(topic_, 30);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{3, 12, 30}));
  library_.ToggleSymbol(topic_, 10);
  EXPECT_EQ(Symbols(), (std::vector<int32_t>{3, 10, 30}));
  library_.ToggleSymbol(nullptr, 10);
}

TEST_F(QSymbolFixture, IntersectKeepsTheTopicsOrder) {
  SetSymbols({1, 5, 9});
  std::vector<int32_t> list{9, 2, 1};
  // The list comes in as 9, 2, 1 and leaves as 1, 9: 2 is dropped because the topic lacks it, and
  // the topic's order wins over the list's.
  library_.IntersectSymbols(topic_, list);
  EXPECT_EQ(list, (std::vector<int32_t>{1, 9}));
  // An empty list counts as not yet restricted and takes over all the topic's symbols, so a caller
  // can start with one.
  list.clear();
  library_.IntersectSymbols(topic_, list);
  EXPECT_EQ(list, (std::vector<int32_t>{1, 5, 9}));
}

TEST(CLMQSymbolLibrary, Groups) {
  CLMQSymbolLibrary library;
  // The next symbol wraps at the end of a group: 5 goes on to 6, but 14 returns to 10 and 89 to
  // 81. Symbols outside the groups, such as 0, 4 and 100, give -1 for both answers.
  const struct {
    int32_t symbol, group, next;
  } cases[] = {{89, 2, 81}, {99, 3, 90}, {4, -1, -1}, {5, 0, 6},
               {21, 1, 15}, {14, 4, 10}, {0, -1, -1}, {100, -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(library.GetSymbolGroup(c.symbol), c.group) << c.symbol;
    EXPECT_EQ(library.GetNextInGroup(c.symbol), c.next) << c.symbol;
  }
}

TEST(CLMQSymbolLibrary, LoadsBothSetsWithConsecutiveIds) {
  LMDocumentStartup();
  ideora::test::TempDir app;
  // File numbers start at 1 and symbols at 0, so 006.png belongs to symbol 5. A failed ASSERT in
  // here leaves only the lambda, not the test.
  auto write = [&](const char* set, int n, QRgb colour) {
    const fs::path folder = app.path() / "Icons" / set;
    fs::create_directories(folder);
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", n);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / name).string())));
  };
  for (int n = 1; n <= 4; ++n) write("Classic", n, qRgb(255, 0, 0));
  for (int n = 1; n <= 6; ++n) write("Modern", n, qRgb(0, 0, 255));
  // Not a picture: its symbol maps to -1 and shows nothing of its own.
  std::filesystem::create_directories(app.path() / "Icons" / "Modern");
  { std::ofstream(app.path() / "Icons" / "Modern" / "007.png") << "no picture"; }
  LMAppFunctions::Instance()->SetAppFolder(SXFromUtf8(app.path().string()));

  CLMQSymbolLibrary library;
  // Before Load there is not even a first picture to fall back on, hence null.
  EXPECT_EQ(library.GetSymbol(CLMQSymbolLibrary::kSetClassic, 0), nullptr);
  library.Load();
  // Ids run on from one set to the next: the four classic pictures take 0 to 3, so the modern set
  // starts at 4. Entry 6 is the unreadable 007.png.
  EXPECT_EQ(library.GetSetIds(CLMQSymbolLibrary::kSetClassic).at(3), 3);
  EXPECT_EQ(library.GetSetIds(CLMQSymbolLibrary::kSetModern).at(0), 4);
  EXPECT_EQ(library.GetSetIds(CLMQSymbolLibrary::kSetModern).at(6), -1);
  ISXPicture* modern = library.GetSymbol(CLMQSymbolLibrary::kSetModern, 5);
  ASSERT_NE(modern, nullptr);
  EXPECT_EQ(modern->GetWidth(), 4);
  // A symbol without a picture of its own shows the first one stored.
  EXPECT_EQ(library.GetSymbol(CLMQSymbolLibrary::kSetModern, 50),
            library.GetSymbol(CLMQSymbolLibrary::kSetClassic, 0));
  // An unknown set falls back to the first picture as well, while a symbol outside 0 to 99 gives
  // null.
  EXPECT_EQ(library.GetSymbol(7, 1), library.GetSymbol(CLMQSymbolLibrary::kSetClassic, 0));
  EXPECT_EQ(library.GetSymbol(CLMQSymbolLibrary::kSetClassic, 100), nullptr);
  EXPECT_EQ(library.GetSymbol(CLMQSymbolLibrary::kSetClassic, -1), nullptr);

  const std::vector<SXString> names = library.GetSymbolNames();
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names[0], u"Idea!");
  EXPECT_EQ(names[1], u"");
  EXPECT_EQ(library.GetSymbolName(100), u"");

  CSXImageStore target(false, 0);
  library.CopySymbols(CLMQSymbolLibrary::kSetClassic, &target);
  // Symbols 4 to 99 share the first picture: four pictures in all.
  EXPECT_EQ(target.GetPictures().size(), 4u);
  library.CopySymbols(CLMQSymbolLibrary::kSetClassic, nullptr);
}

}  // namespace

#include "document/symbols/CLMApplicationPictures.h"

namespace {

TEST(CLMApplicationPictures, SymbolsOfTheChosenSetAndCliparts) {
  LMDocumentStartup();
  ideora::test::TempDir app;
  for (const char* set : {"Classic", "Modern"}) {
    const fs::path folder = app.path() / "Icons" / set;
    fs::create_directories(folder);
    // The sets differ in width, 2 against 3, so the width alone tells which set a picture came
    // from.
    QImage image(set[0] == 'C' ? 2 : 3, 2, QImage::Format_ARGB32);
    image.fill(qRgb(9, 9, 9));
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "001.png").string())));
  }
  LMAppFunctions::Instance()->SetAppFolder(SXFromUtf8(app.path().string()));
  CLMQSymbolLibrary library;
  library.Load();
  CLMApplicationPictures pictures(&library);
  ASSERT_NE(pictures.GetQuickSymbolImage(0), nullptr);
  EXPECT_EQ(pictures.GetQuickSymbolImage(0)->GetWidth(), 3);  // "Modern" by default
  pictures.SetSymbolSet(CLMQSymbolLibrary::kSetClassic);
  EXPECT_EQ(pictures.GetQuickSymbolImage(0)->GetWidth(), 2);
  EXPECT_EQ(pictures.GetClipartImage(0), nullptr);
  ISXPicture* clip = pictures.GetQuickSymbolImage(0);
  // Without a source every clipart asked for here is null; with one, the index is passed on to it.
  // The lambda holds clip by reference, so clip must stay in scope while pictures may still ask.
  pictures.SetClipartSource([&](int32_t i) { return i == 4 ? clip : nullptr; });
  EXPECT_EQ(pictures.GetClipartImage(4), clip);
}

}  // namespace
