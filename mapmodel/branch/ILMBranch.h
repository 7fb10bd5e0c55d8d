#pragma once
// The interfaces of a topic: its branch (appearance) and its branch position (place on a page),
// and the message with which the map model asks the views for a topic's size.

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/kernel/CSXKernel.h"
#include "mapmodel/layout/LMLayoutGeometry.h"

class ILPTask;
class ILPTreeItem;
class ILPProject;
class ILMBranchPos;

class ILMBranch {
 public:
  virtual ~ILMBranch() = default;
  virtual ILPTask* GetTask() const = 0;
  virtual void SetFlagged(int32_t id, bool on) = 0;
  virtual ILMBranchPos* GetBranchPos(ILPProject* page) const = 0;
  virtual bool IsFlagged(int32_t id) const = 0;
  virtual bool IsUnnumbered() const = 0;
  virtual void SetUnnumbered(bool unnumbered) = 0;
  virtual void SetSize(double width, double height) = 0;
  virtual SLMSize GetSize() const = 0;
  virtual void SetExtraReal(double value) = 0;
  virtual double GetExtraReal() const = 0;
  virtual void SetExtraInteger(int32_t value) = 0;
  virtual int32_t GetExtraInteger() const = 0;
  virtual void SetDistanceFromParent(double value) = 0;
  virtual double GetDistanceFromParent() const = 0;
  virtual void SetDistanceBetweenSiblings(double value) = 0;
  virtual double GetDistanceBetweenSiblings() const = 0;
  virtual void SetSide(int32_t side) = 0;
  virtual int32_t GetSide() const = 0;
  virtual void SetTopicOrdering(int32_t ordering) = 0;
  virtual int32_t GetTopicOrdering() const = 0;
  virtual void AddQuickSymbol(int32_t symbol, int32_t index) = 0;
  virtual void RemoveQuickSymbol(int32_t symbol) = 0;
  virtual void RemoveQuickSymbolAt(int32_t index) = 0;
  virtual int32_t GetQuickSymbolCount() const = 0;
  virtual int32_t GetQuickSymbol(int32_t index) const = 0;
  virtual void SetPictureId(int32_t id) = 0;
  virtual int32_t GetPictureId() const = 0;
  virtual void SetSecondPair(double first, double second) = 0;
  virtual std::pair<double, double> GetSecondPair() const = 0;
  virtual SXString UpdateNumber() = 0;
  virtual int32_t GetFlags() const = 0;
  virtual void SetFlags(int32_t mask, bool on) = 0;
  virtual void RemoveProgressSymbol() = 0;
  virtual void SetCompleteSymbol(double completion) = 0;
};

class ILMBranchPos {
 public:
  virtual ~ILMBranchPos() = default;
  virtual ILMBranch* GetBranch() const = 0;
  virtual ILMBranchPos* GetParentBranchPos() const = 0;
  virtual ILPTreeItem* GetTreeItem() const = 0;
  virtual void SetParent(ILMBranchPos* parent, int32_t index) = 0;
  virtual ILMBranchPos* GetChildBranchPos(int32_t index) const = 0;
  virtual int32_t GetChildCount() const = 0;
  virtual void SetPosition(double x, double y, bool resolveOverlaps, bool mark, bool noArrange) = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual SLMPoint GetPosition() const = 0;
  virtual bool IsMarked() const = 0;
  virtual bool IsDescendantOf(const ILMBranchPos* other) const = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetSubBranchesVisible(bool on) = 0;
  virtual bool AreSubBranchesVisible() const = 0;
  virtual bool IsCentralTopic() const = 0;
  // Whether this is the live placement of a live topic on the page: what the topic's branch
  // names as its placement there.
  virtual bool IsPlacementOn(ILPProject* page) const = 0;
};

// Asks the kernel's message listeners for a topic's size; mode 1 when the topic is new or its
// name changed, 0 when an updated topic or the whole page is measured again.
struct SLMBranchSizeQuery : SXKernelMessage {
  static constexpr int32_t kKind = 0x1000;
  SLMBranchSizeQuery() { kind = kKind; }
  ILMBranchPos* object = nullptr;
  double width = 50.0;
  double height = 50.0;
  int32_t mode = 1;
  // The asker does not read the answer: only a drawing that shows the topic is brought up to
  // date, and a topic without one is not measured.
  bool refreshOnly = false;
};

// Told to every listener of kernel messages when a page was built at once
// (CLMBranchManager::BeginPageBuild), which raised no events meanwhile, in three stages: the
// topics made (kTopicsMade: what keeps a record of topics lists them), then shown (kTopicsShown:
// a view of the page draws them, before they are measured), and once the page is finished,
// measured and laid out (kPageFinished: a view brings every drawing up to date; a page not laid
// out lists no topic then). Every listener answers false, so that all hear it.
struct SLMPageBuiltMessage : SXKernelMessage {
  static constexpr int32_t kKind = 0x1001;
  enum Stage : int32_t { kTopicsMade = 0, kTopicsShown = 1, kPageFinished = 2 };
  SLMPageBuiltMessage() { kind = kKind; }
  int32_t stage = kTopicsMade;
  ILPProject* page = nullptr;
  // The page's topics, the central topic first and every parent before its children.
  const std::vector<ILMBranchPos*>* topics = nullptr;
};

// Progress symbols 81..89 and the completion each stands for.
double LMProgressSymbolCompletion(int32_t symbol);
// The progress symbol whose range holds the completion; 0 outside 0..1.
int32_t LMProgressSymbolFor(double completion);
