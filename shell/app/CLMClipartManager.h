#pragma once
// The program's picture library behind the picture numbers that topics store: clipart categories
// (sub-folders of the clipart folder, read lazily on a worker), the pictures of the user's
// pictures folder, and pictures added while the program runs.
//
// A picture's global index comes from the position of its file in its category's file list, so
// it is the same before and after the category is loaded, and a file that cannot be read only
// leaves an empty slot. Categories are decoded on one worker thread outside the lock; the lock
// only guards the tables, so a lookup never waits for a decode. The load notification reaches
// the listeners through the poster (the shell's posts to the user-interface thread).
// Plain C++ over the framework: no Qt, so the thread tests run under ThreadSanitizer.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/SXString.h"
#include "framework/notify/CSXBroadcaster.h"
#include "framework/values/CSXImageStore.h"

// A category has been loaded; carries its name. Its integer argument is 0.
class CLMClipartLoadNotificationMessage : public CSXNotificationMessage {
  SX_DECLARE_RTTI(CLMClipartLoadNotificationMessage)

 public:
  static constexpr int32_t kId = 0x812A;
  explicit CLMClipartLoadNotificationMessage(SXString category)
      : CSXNotificationMessage(kId, 0), category_(std::move(category)) {}
  const SXString& GetCategory() const { return category_; }

 private:
  SXString category_;
};

class CLMClipartManager : public CSXBroadcaster {
  SX_DECLARE_RTTI(CLMClipartManager)

 public:
  // Runs a call on the thread that owns the listeners; the default runs it in place.
  using Poster = std::function<void(std::function<void()>)>;

  static constexpr int32_t kUserFirst = 5000;
  static constexpr int32_t kLastLibraryIndex = kUserFirst - 1;

  explicit CLMClipartManager(Poster poster = {});
  ~CLMClipartManager() override;
  CLMClipartManager(const CLMClipartManager&) = delete;
  CLMClipartManager& operator=(const CLMClipartManager&) = delete;

  void SetPoster(Poster poster);

  // Lists the categories of the clipart folder and loads the pictures folder. A category whose
  // files would carry the indexes to 5000 is left out, as are pictures past index 4999.
  void Scan(const SXString& clipartFolder, const SXString& picturesFolder);

  // ---- lookups (user-interface thread)
  // Null for -1, an empty slot, an unknown index or a category not loaded yet; never waits.
  ISXPicture* GetImage(int32_t index);
  // Whether an index names a picture: a clip-art slot (its category loaded or not; a file of a
  // loaded category that could not be read names none), a My Pictures or an added picture.
  bool HasPicture(int32_t index);
  int32_t AddPicture(ISXPicture* picture);
  // -1 when the file cannot be loaded.
  int32_t AddPictureFromFile(const SXString& path);
  void GetCategoryNames(std::vector<SXString>& names) const;
  // True for a name that is not a category.
  bool IsCategoryLoaded(const SXString& name) const;
  bool IsCategoryLoading(const SXString& name) const;
  int32_t GetClipartTotal() const;
  int32_t GetCategoryFileCount(const SXString& name) const;

  // ---- loading
  // Loads on the worker; the notification follows even when nothing needed loading.
  void RequestCategoryLoad(const SXString& name);
  // Loads on the calling thread (or waits for the worker's load of the same category).
  void LoadCategory(const SXString& name);
  // Loads the category if needed and adds its pictures to the store (get-or-add); `places`
  // receives, per picture added, its place in the category.
  void CopyCategoryPictures(const SXString& name, CSXImageStore* store,
                            std::vector<int32_t>* places = nullptr);
  void CopyMyPictures(CSXImageStore* store, std::vector<int32_t>* places = nullptr);
  void ReloadMyPictures(const SXString& folder);
  const std::vector<SXString>& GetMyPicturesPaths() const { return myPaths_; }

  // ---- indexes
  // A category's place, or with an empty name a pictures-folder place; -1 when outside.
  int32_t GetGlobalIndex(int32_t place, const SXString& category);
  bool GetLocalIndex(int32_t index, const SXString& category, int32_t& place);

  // Files that could not be read, one line each ("path: reason"), oldest first.
  std::vector<SXString> TakeLoadErrors();

  // Waits until the worker has nothing left to do (tests and shut-down).
  void WaitIdle();

 private:
  struct Category {
    std::vector<SXString> files;
    std::unique_ptr<CSXImageStore> store;  // picture id = file position
    bool loaded = false;
    bool loading = false;
  };

  void StartWorker();
  void WorkerLoop();
  // Decodes the category's files outside the lock and installs them; false for an unknown name.
  bool LoadNow(const SXString& name);
  void Notify(const SXString& name);
  void AddError(const SXString& path, const char* reason);
  static SXString ToPathString(const SXString& folder, const SXString& name);
  static std::vector<SXString> ListFolders(const SXString& folder);
  static std::vector<SXString> ListFiles(const SXString& folder, bool pngOnly);

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::map<SXString, Category> categories_;  // ordinal order of the UTF-16 code units
  int32_t clipartTotal_ = 0;
  std::deque<SXString> pending_;
  bool workerBusy_ = false;
  bool stopping_ = false;
  std::thread worker_;
  std::vector<SXString> errors_;

  // User-interface thread only.
  std::unique_ptr<CSXImageStore> myStore_;  // picture id = place in myPaths_
  std::vector<SXString> myPaths_;
  std::unique_ptr<CSXImageStore> userStore_;
  Poster poster_;
  // Posted notifications check it, so none reaches a manager that is gone.
  std::shared_ptr<std::atomic<bool>> alive_;
};
