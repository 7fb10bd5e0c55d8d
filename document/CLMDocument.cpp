/*
 * Builds a map document's parts and ties them together. InitDocument creates the model kernel on
 * the undo manager, then the drawing kernel, picture stores and other parts, and registers the
 * items to be stored with one serializer. The parts hold plain pointers to each other, so creation
 * and destruction both follow a strict order. Pages and topics are reached through the kernel's
 * object manager; until InitDocument has made the kernel, AddPage returns null and
 * GetDefaultFileName gives an empty name.
 */
#include "document/CLMDocument.h"

#include <QChar>
#include <algorithm>
#include <cctype>

#include "document/file/CLMReservedItem.h"
#include "document/file/CLMSerializationDrawKernelItem.h"
#include "document/file/CLMTopicDataManager.h"
#include "document/presets/CLMStylePresetManager.h"
#include "document/printing/CLMDocumentPrinting.h"
#include "mapdrawing/kernel/CLMIdeoraDrawKernel.h"
#include "mapdrawing/kernel/CLMIdeoraDrawManager.h"
#include "document/startup/LMStartup.h"
#include "framework/format/CLLFormatManager.h"
#include "framework/kernel/CSXKernelProperty.h"
#include "framework/serialize/CSXDocInfoSerializationItem.h"
#include "framework/serialize/CSXSerializationKernelItem.h"
#include "framework/serialize/CSXSerializationManager.h"
#include "framework/undo/CSXStateUndoManager.h"
#include "mapdrawing/raster/CLMVFRasterImageManager.h"
#include "mapmodel/LMMapModel.h"
#include "mapmodel/branch/CLMBranchManager.h"
#include "planning/project/CLPProjectManager.h"
#include "planning/task/CLPTask.h"
#include "planning/tree/CLPTreeItem.h"
#include "view/text/CSXRtfReader.h"

namespace {

// Gives a document without a controller of its own the undo manager of the model.
class CLMDefaultDocumentController : public ISXDocumentController {
 public:
  ISXUndoManager* CreateUndoManager() override { return new CSXStateUndoManager(); }
};

// One controller serves every document that comes without its own; it has no state, so sharing it
// is harmless.
ISXDocumentController* DefaultController() {
  static CLMDefaultDocumentController controller;
  return &controller;
}

constexpr double kCentralTopicX = 777;
constexpr double kCentralTopicY = 777;
constexpr size_t kFileNameTopicChars = 40;

// White space or punctuation as the C library's classes count them (symbols included).
bool IsNameBreak(char16_t c) {
  // The C functions accept only values that fit an unsigned char, so wider characters are
  // classified by Qt.
  if (c < 128) return std::isspace(c) || std::ispunct(c);
  const QChar q(c);
  return q.isSpace() || q.isPunct() || q.isSymbol();
}

}  // namespace

CLMDocument::CLMDocument(ISXDocumentController* controller)
    : CSXDocument(controller ? controller : DefaultController()) {}

CLMDocument::~CLMDocument() {
  // The print list names views of the pages: it goes before them.
  printing_.reset();
  // The items leave the container as they go; the kernel goes last.
  serializer_.reset();
  // The page views listen to the kernel and hold the pages' drawings: they go first.
  pageViews_.reset();
  // Built on the kernel's pointer, so it goes before the kernel.
  kernelItem_.reset();
  shapes_.clear();
  topicData_.reset();
  // This item and the presets were built on the drawing kernel and go before it.
  drawKernelItem_.reset();
  presets_.reset();
  // Not owned: it came from the drawing kernel and would dangle once that is gone.
  styleManager_ = nullptr;
  drawKernel_.reset();
  // The draw manager was given pointers to both picture stores and the raster images, so these
  // outlive the drawing kernel.
  customPictures_.reset();
  documentPictures_.reset();
  formats_.reset();
  kernel_.reset();
  rasterImages_.reset();
  docInfo_.reset();
}

bool CLMDocument::InitDocument() {
  LMDocumentStartup();
  // The undo manager must be a CSXStateUndoManager, because the drawing kernel and the topic data
  // are built on it. A controller that supplies another kind makes the document fail here.
  if (!CSXDocument::InitDocument() || !GetStateUndoManager()) return false;
  kernel_ = LMCreateMapKernel(GetUndoManager());
  if (!kernel_) return false;
  // Stays open during the whole set-up and is closed once all items are registered.
  kernel_->BeginChange();
  // Holds the place of the page views until SetPageViews puts the real item there.
  pageViews_ = std::make_unique<CLMReservedItem>(CLMReservedItem::kPageViewsId,
                                                 CLMReservedItem::kPageViewsCounts);
  kernel_->GetObjectManager()->SetWriteVersion(CSXSerializationManager::kMapVersion);
  drawKernel_ = std::make_unique<CLMIdeoraDrawKernel>(GetStateUndoManager());
  drawKernel_->InitializeKernel();
  drawKernelItem_ =
      std::make_unique<CLMSerializationDrawKernelItem>(drawKernel_->GetObjectManager());
  presets_ = std::make_unique<CLMStylePresetManager>(drawKernel_.get());
  presets_->BuildDefaultPreset();
  styleManager_ = drawKernel_->GetStyleManager();
  topicData_ = std::make_unique<CLMTopicDataManager>(this, GetStateUndoManager());
  if (CSXKernelProperty* properties = GetProperties()) SetDocumentPropertyDefaults(*properties);
  customPictures_ = std::make_unique<CSXImageStore>(true, 0);
  documentPictures_ = std::make_unique<CSXImageStore>(true, 10000);
  rasterImages_ = std::make_unique<CLMVFRasterImageManager>();
  formats_ = std::make_unique<CLLFormatManager>();
  BuildShapeOutlines(shapes_);
  // Has to come after the picture stores and raster images exist, as it hands their pointers on.
  if (CLMIdeoraDrawManager* dm = drawKernel_->GetMapDrawManager()) ConnectDrawManager(*dm);
  serializer_ = std::make_unique<CSXSerializationManager>();
  docInfo_ = std::make_unique<CSXDocInfoSerializationItem>();
  serializer_->AddItem(docInfo_.get());
  kernelItem_ = std::make_unique<CSXSerializationKernelItem>(kernel_.get(), GetUndoManager());
  serializer_->AddItem(kernelItem_.get());
  serializer_->AddItem(formats_.get());
  serializer_->AddItem(topicData_.get());
  serializer_->AddItem(presets_.get());
  serializer_->AddItem(pageViews_.get());
  serializer_->AddItem(rasterImages_.get());
  serializer_->AddItem(drawKernelItem_.get());
  serializer_->SetFormatId(CSXSerializationManager::kMapFormatId);
  serializer_->SetVersion(CSXSerializationManager::kMapVersion);
  kernel_->EndChange();
  // Connected only after the set-up change has closed.
  topicData_->Connect(*kernel_);
  // Comes last, so that undo cannot reach back into the set-up.
  GetUndoManager()->ClearHistory();
  return true;
}

// Takes ownership of the item; null leaves the present one in place.
void CLMDocument::SetPageViews(std::unique_ptr<ISXSerializationItem> item) {
  if (!item) return;
  // The old item must leave the serializer before the assignment below destroys it, or the
  // serializer would keep a dangling pointer.
  if (serializer_ && pageViews_) serializer_->RemoveItem(pageViews_.get());
  pageViews_ = std::move(item);
  if (serializer_) serializer_->AddItem(pageViews_.get());
}

void CLMDocument::ConnectDrawManager(CLMIdeoraDrawManager& manager) const {
  manager.SetPictureSources(&shapes_, customPictures_.get(), documentPictures_.get());
  manager.SetRasterImages(rasterImages_.get());
}

CSXKernelProperty* CLMDocument::GetProperties() const {
  return kernel_ ? GetKernelProperties(*kernel_->GetObjectManager()) : nullptr;
}

CSXStateUndoManager* CLMDocument::GetStateUndoManager() const {
  return dynamic_cast<CSXStateUndoManager*>(GetUndoManager());
}

SXString CLMDocument::GetStoredSavePath() const {
  // Missing document info, a missing entry and an entry that is not a string all give an empty
  // path.
  auto* entry = docInfo_
                    ? dynamic_cast<CSXDocInfoStringItem*>(docInfo_->FindDocInfoItem(u"Save path"))
                    : nullptr;
  return entry ? entry->GetValue() : SXString();
}

void CLMDocument::NotifyPlatform(int32_t first, int32_t second) {
  if (platform_) platform_->OnDocumentNotification(first, second);
}

ILPProject* CLMDocument::AddPage() {
  if (!kernel_) return nullptr;
  CSXObjectManager& objects = *kernel_->GetObjectManager();
  auto* pages = GetManagerAs<CLPProjectManager>(objects, ll_LPProjectManager);
  auto* branches = GetManagerAs<CLMBranchManager>(objects, ll_LMBranchManager);
  if (!pages || !branches) return nullptr;
  // The command encloses both kernel changes, so the page and its central topic belong to one
  // step.
  BeginCommand();
  kernel_->BeginChange();
  CLPProject* page = pages->CreateProject();
  kernel_->EndChange();
  // If the page or its root position is missing, the central topic is left out, but the command is
  // still closed and the page, perhaps null, returned.
  ILMBranchPos* root = page ? branches->FindPos(page->GetTreeItemOf()) : nullptr;
  if (root) {
    kernel_->BeginChange();
    ILMBranchPos* central =
        branches->AddBranchPos(root, kCentralTopicX, kCentralTopicY, false, nullptr);
    kernel_->EndChange();
    // Called after the kernel change has closed but still inside the command.
    if (central && newTopicHandler_) newTopicHandler_(page, central);
  }
  EndCommand();
  return page;
}

SXString CLMDocument::GetDefaultFileName() {
  CSXKernelProperty* properties = GetProperties();
  // The title property comes first; only when it is empty is the first topic of the first page
  // used. Each link on the way to that topic may be null, which leaves the name empty.
  SXString name = properties ? properties->GetString(kPropTitle) : SXString();
  if (name.empty() && kernel_) {
    CSXObjectManager& objects = *kernel_->GetObjectManager();
    auto* pages = GetManagerAs<CLPProjectManager>(objects, ll_LPProjectManager);
    auto* branches = GetManagerAs<CLMBranchManager>(objects, ll_LMBranchManager);
    CLPProject* page = (pages && pages->GetListCount() > 0) ? pages->GetListItem(0) : nullptr;
    CLPTreeItem* root = page ? page->GetTreeItemOf() : nullptr;
    ILPTreeItem* first = (root && root->GetChildCount() > 0) ? root->GetChild(0) : nullptr;
    ILMBranchPos* topic = (first && branches) ? branches->FindBranchPosByTreeItem(first) : nullptr;
    ILPTask* task = (topic && topic->GetBranch()) ? topic->GetBranch()->GetTask() : nullptr;
    if (task) {
      name = RtfToPlainText(SXStringView(task->GetName()));
      if (name.size() > kFileNameTopicChars) {
        size_t cut = 0;
        // Looks backwards from index 40 for the last break, which exists as an index because the
        // name is longer than that. A 50-character name whose last break in reach is at 36 keeps
        // 36 characters; without a break it keeps 40. Index 0 is not tried, since a cut there
        // would leave nothing.
        for (size_t i = kFileNameTopicChars; i >= 1; --i) {
          if (IsNameBreak(name[i])) {
            cut = i;
            break;
          }
        }
        name.resize(cut > 0 ? cut : kFileNameTopicChars);
      }
    }
  }
  // Applies to the title as well. The characters are removed, not replaced, so "Plan: A/B" becomes
  // "Plan AB", and a name made only of them ends up empty.
  std::erase_if(
      name, [](char16_t c) { return SXStringView(u"/\\:?*\"<>|").find(c) != SXStringView::npos; });
  return name;
}

CLMDocumentPrinting& CLMDocument::GetPrinting() {
  // Made on first use and kept for the document's life, so callers share one object.
  if (!printing_) printing_ = std::make_unique<CLMDocumentPrinting>(*this);
  return *printing_;
}
