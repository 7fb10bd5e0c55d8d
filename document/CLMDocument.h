#pragma once
// The map document: one per open file. It owns the kernel (pages and topics), the map's
// drawing kernel with the style presets, the number formats, the picture stores, the shape
// outlines of topic boxes and the file items of the native map file, and it saves and loads
// that file.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "document/services/ILMMapDocument.h"
#include "framework/app/CSXDocument.h"
#include "framework/kernel/CSXKernel.h"
#include "framework/values/CSXImageStore.h"
#include "view/graphics/TKOutline.h"

class CLLFormatManager;
class CLMDocumentPrinting;
class CLMIdeoraDrawKernel;
class CLMIdeoraDrawManager;
class CLMSerializationDrawKernelItem;
class CLMStylePresetManager;
class CSXDStyleManager;
class CLMReservedItem;
class ISXSerializationItem;
class CLMTopicDataManager;
class CLMVFRasterImageManager;
class CSXDocInfoSerializationItem;
class CSXKernelProperty;
class CSXSerializationKernelItem;
class CSXSerializationManager;
class CSXStateUndoManager;
class ILPProject;
class ILMBranchPos;

// The document window side of a document (the shell's document object).
class CLMPlatformDocumentListener {
 public:
  virtual ~CLMPlatformDocumentListener() = default;
  virtual void OnDocumentNotification(int32_t first, int32_t second) = 0;
  // The page shown in the active document window; -1 when none.
  virtual int32_t GetCurrentPageId() = 0;
};

// The file types the shell saves and opens; every one of the first six is saved natively.
enum ELMDocumentFileType : int32_t {
  kLMFileMap = 0,
  kLMFileTemplate = 1,
  kLMFilePlanning = 2,
  kLMFilePlanningTemplate = 3,
  kLMFileMapOld = 4,
  kLMFileTemplateOld = 5,
};

class CLMDocument : public CSXDocument, public ILMMapDocument {
 public:
  using ShapeTable = std::map<int32_t, std::unique_ptr<TKOutline>>;

  // Without a controller the document makes its own undo manager.
  explicit CLMDocument(ISXDocumentController* controller = nullptr);
  ~CLMDocument() override;

  // Builds everything; leaves nothing to undo.
  bool InitDocument() override;
  const SXString* GetPathName() const override { return &path_; }

  // A page with its central topic "Main Idea" at (777, 777), as one undo step.
  ILPProject* AddPage();
  // The name proposed for saving: the title, else the central topic's text of the first page
  // cut near 40 characters, without the characters a file name cannot hold.
  SXString GetDefaultFileName();

  // Writes the native file beside the target and renames it into place; true on success,
  // and only then the document takes the path and stops being modified.
  bool SaveToFile(const SXString& path);
  // Saves natively for file types 0 to 5; false for any other.
  bool SaveAs(const SXString& path, int32_t fileType);
  // Reads the native file. On failure the document is as it was before the call.
  bool LoadFromFile(const SXString& path);
  // Opening: reads the native file as LoadFromFile does and, when it succeeds, leaves nothing to
  // undo or redo (the file's objects keep no copies for a history that is forgotten anyway).
  bool OpenFromFile(const SXString& path);
  void UpdateDocumentInfo(const SXString& path);

  // Passes two values on to the platform listener when one is set.
  void NotifyPlatform(int32_t first, int32_t second);
  void SetPlatformListener(CLMPlatformDocumentListener* listener) { platform_ = listener; }
  CLMPlatformDocumentListener* GetPlatformListener() const { return platform_; }

  // ILMMapDocument.
  CSXKernel* GetDocumentKernel() const override { return kernel_.get(); }
  SXString GetDocumentPath() const override { return path_; }
  SXString GetStoredSavePath() const override;
  bool IsFromImport() const override { return fromImport_; }
  void SetFromImport(bool on) { fromImport_ = on; }

  CSXKernel* GetKernel() const { return kernel_.get(); }
  CSXKernelProperty* GetProperties() const;
  CSXStateUndoManager* GetStateUndoManager() const;
  CLLFormatManager* GetFormatManager() const { return formats_.get(); }
  CLMIdeoraDrawKernel* GetDrawKernel() const { return drawKernel_.get(); }
  CLMStylePresetManager* GetStylePresets() const { return presets_.get(); }
  CLMTopicDataManager* GetTopicDataManager() const { return topicData_.get(); }
  CSXDStyleManager* GetStyleManager() const { return styleManager_; }
  CLMVFRasterImageManager* GetRasterImages() const { return rasterImages_.get(); }
  CSXImageStore* GetCustomPictures() const { return customPictures_.get(); }
  CSXImageStore* GetDocumentPictures() const { return documentPictures_.get(); }
  const ShapeTable& GetShapeTable() const { return shapes_; }
  CSXSerializationManager* GetSerializationManager() const { return serializer_.get(); }
  CSXDocInfoSerializationItem* GetDocInfo() const { return docInfo_.get(); }
  int32_t NextCopyCounter() { return ++copyCounter_; }
  int32_t GetCopyCounter() const { return copyCounter_; }

  static void BuildShapeOutlines(ShapeTable& shapes);
  // Hands the document's shape table, picture stores and raster-image store to a map draw
  // manager (the document's own and each page's): its topics find their outlines and pictures
  // by id, its free pictures their pixels.
  void ConnectDrawManager(CLMIdeoraDrawManager& manager) const;

  // The page views of item 420 belong to the map editor above this layer: it puts its own
  // item in place of the empty one and the document keeps it until it goes.
  void SetPageViews(std::unique_ptr<ISXSerializationItem> item);
  ISXSerializationItem* GetPageViews() const { return pageViews_.get(); }

  // ---- printing: the document is the printing delegate of the views it prints
  CLMDocumentPrinting& GetPrinting();

  // ---- a new page's central topic is finished by its page view (level style, selection);
  // the map editor above this layer registers how.
  using NewTopicHandler = std::function<void(ILPProject* page, ILMBranchPos* topic)>;
  void SetNewTopicHandler(NewTopicHandler handler) { newTopicHandler_ = std::move(handler); }

 private:
  NewTopicHandler newTopicHandler_;
  bool WriteFile(const SXString& path);
  void RebaseRelativeLinks(const SXString& savedPath);
  // After a load: the custom image read with the document information goes into the
  // custom-picture store, and the image's property names it there.
  void TakeCustomImage();

  std::unique_ptr<CSXKernel> kernel_;
  std::unique_ptr<CLLFormatManager> formats_;
  std::unique_ptr<CLMTopicDataManager> topicData_;
  std::unique_ptr<ISXSerializationItem> pageViews_;
  std::unique_ptr<CLMIdeoraDrawKernel> drawKernel_;
  std::unique_ptr<CLMStylePresetManager> presets_;
  std::unique_ptr<CLMVFRasterImageManager> rasterImages_;
  CSXDStyleManager* styleManager_ = nullptr;
  ShapeTable shapes_;
  std::unique_ptr<CSXImageStore> customPictures_;
  std::unique_ptr<CSXImageStore> documentPictures_;
  SXString path_;
  bool fromImport_ = false;
  int32_t copyCounter_ = 0;
  bool openAsBaseline_ = false;
  CLMPlatformDocumentListener* platform_ = nullptr;
  std::unique_ptr<CSXSerializationManager> serializer_;
  std::unique_ptr<CSXSerializationKernelItem> kernelItem_;
  std::unique_ptr<CLMSerializationDrawKernelItem> drawKernelItem_;
  std::unique_ptr<CSXDocInfoSerializationItem> docInfo_;
  std::unique_ptr<CLMDocumentPrinting> printing_;
};
