/*
 * Serves pictures under one number space: first the files of the clipart categories, category
 * after category, then the user's picture folder, and from kUserFirst on the pictures added while
 * running. Scan only lists the category files; the pictures are read later, either by a worker
 * thread that takes names from a queue and then notifies listeners, or directly on the calling
 * thread. Both ways go through LoadNow, which keeps a category from being read twice at once.
 * lock_ guards the categories, the queue and the error list, and changed_ announces changes to the
 * queue, the load state and stopping. The mutex isn't recursive, so methods that take it must be
 * called without it.
 */
#include "shell/app/CLMClipartManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

SX_IMPLEMENT_RTTI(CLMClipartLoadNotificationMessage, CSXNotificationMessage)
SX_IMPLEMENT_RTTI(CLMClipartManager, CSXBroadcaster)

namespace fs = std::filesystem;

namespace {

// Goes through u8string so that the bytes are taken as UTF-8 whatever the locale.
fs::path ToPath(const SXString& s) {
  const std::string utf8 = SXToUtf8(s);
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

SXString FromPath(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return SXFromUtf8(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

// The result includes the dot: "a.PNG" gives ".png", and a name without an extension gives an
// empty string, which matches no picture kind. The unsigned char parameter matters because tolower
// is undefined for negative values.
std::string LowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

bool IsPictureExtension(const std::string& ext) {
  static const char* const kKinds[] = {".png", ".bmp", ".jpg", ".jpeg", ".gif",
                                       ".emf", ".wmf", ".ico", ".icon"};
  return std::any_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return ext == k; });
}

}  // namespace

CLMClipartManager::CLMClipartManager(Poster poster)
    : myStore_(std::make_unique<CSXImageStore>(true, 0)),
      userStore_(std::make_unique<CSXImageStore>(true, 0)),
      poster_(std::move(poster)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {}

// The alive flag goes down first, so that deliveries still queued with the poster do nothing. The
// lock must be free before the join, because the worker needs it to see stopping_. A category
// being read at that moment is read to its end first.
CLMClipartManager::~CLMClipartManager() {
  alive_->store(false);
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    pending_.clear();
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// Notify copies the poster for each message, so a new one applies from the next notification on.
void CLMClipartManager::SetPoster(Poster poster) {
  std::lock_guard<std::mutex> guard(lock_);
  poster_ = std::move(poster);
}

// Gives bare names, not paths. A folder that is missing or can't be opened gives an empty list,
// and an entry whose type can't be determined is skipped.
std::vector<SXString> CLMClipartManager::ListFolders(const SXString& folder) {
  std::vector<SXString> names;
  std::error_code ec;
  fs::directory_iterator it(ToPath(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) names.push_back(FromPath(it->path().filename()));
  }
  return names;
}

// Looks only at the folder itself, not at its subfolders. Errors are treated as in ListFolders.
std::vector<SXString> CLMClipartManager::ListFiles(const SXString& folder, bool pngOnly) {
  std::vector<SXString> paths;
  std::error_code ec;
  fs::directory_iterator it(ToPath(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string ext = LowerExtension(it->path());
    if (pngOnly ? ext == ".png" : IsPictureExtension(ext)) paths.push_back(FromPath(it->path()));
  }
  // The folder's own order is arbitrary here; the name order keeps the indexes from run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

void CLMClipartManager::Scan(const SXString& clipartFolder, const SXString& picturesFolder) {
  std::vector<SXString> names = ListFolders(clipartFolder);
  std::sort(names.begin(), names.end());
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const SXString& name : names) {
      // A second scan adds new categories but doesn't refresh known ones, so their file lists and
      // loaded pictures stay.
      if (categories_.count(name) != 0) continue;
      std::vector<SXString> files = ListFiles(ToPathString(clipartFolder, name), true);
      // The ranges must stay apart: a category that would reach the user range is left out.
      if (clipartTotal_ + static_cast<int64_t>(files.size()) > kLastLibraryIndex) {
        // Written to the list directly, because AddError would take the lock that is already held
        // here.
        errors_.push_back(name + u": too many cliparts, the category is left out");
        continue;
      }
      Category& category = categories_[name];
      category.files = std::move(files);
      // The store starts empty; LoadNow replaces it once the pictures have been read.
      category.store = std::make_unique<CSXImageStore>(true, 0);
      clipartTotal_ += static_cast<int32_t>(category.files.size());
    }
  }
  // Must come after the lock is released, since ReloadMyPictures takes it through GetClipartTotal.
  if (!picturesFolder.empty()) ReloadMyPictures(picturesFolder);
}

SXString CLMClipartManager::ToPathString(const SXString& folder, const SXString& name) {
  return FromPath(ToPath(folder) / ToPath(name));
}

void CLMClipartManager::ReloadMyPictures(const SXString& folder) {
  std::vector<SXString> paths = ListFiles(folder, false);
  int32_t total = GetClipartTotal();
  // The + 1 is there because kLastLibraryIndex itself may be used: if the clipart total equals it,
  // there is still room for one picture.
  const size_t room = static_cast<size_t>(std::max(0, kLastLibraryIndex + 1 - total));
  if (paths.size() > room) {
    AddError(folder, "too many pictures, the rest is left out");
    paths.resize(room);
  }
  myStore_ = std::make_unique<CSXImageStore>(true, 0);
  myPaths_.clear();
  for (const SXString& path : paths) {
    const int32_t place = static_cast<int32_t>(myPaths_.size());
    // The path is added before the picture is read, so an unreadable file keeps its place. With a,
    // b and c where b is unreadable, c still has place 2 and only place 1 has no picture.
    myPaths_.push_back(path);
    std::unique_ptr<ISXPicture> picture = SXLoadPictureFile(path);
    if (!picture) {
      AddError(path, "not a readable picture, skipped");
      continue;
    }
    // Once the store has accepted the picture it owns it, so the pointer is released; otherwise
    // the unique_ptr deletes the picture.
    if (myStore_->AddWithId(place, picture.get()) == place) picture.release();
  }
}

void CLMClipartManager::AddError(const SXString& path, const char* reason) {
  std::lock_guard<std::mutex> guard(lock_);
  errors_.push_back(path + u": " + SXFromUtf8(reason));
}

// Hands over the collected messages and empties the list, so each message is reported once.
std::vector<SXString> CLMClipartManager::TakeLoadErrors() {
  std::lock_guard<std::mutex> guard(lock_);
  return std::exchange(errors_, {});
}

// Never starts a load: a picture in a category not yet loaded gives null. With categories of 8, 16
// and 8 files, index 10 is past the first 8 and becomes place 2 of the second category; index 33
// is past all 32 and becomes place 1 of the user's folder.
ISXPicture* CLMClipartManager::GetImage(int32_t index) {
  if (index < 0) return nullptr;
  if (index >= kUserFirst) return userStore_->GetPicture(index - kUserFirst);
  std::lock_guard<std::mutex> guard(lock_);
  if (index >= clipartTotal_) return myStore_->GetPicture(index - clipartTotal_);
  int32_t n = index;
  for (auto& [name, category] : categories_) {
    const int32_t count = static_cast<int32_t>(category.files.size());
    if (n < count) return category.loaded ? category.store->GetPicture(n) : nullptr;
    n -= count;
  }
  return nullptr;
}

// Finds the place as GetImage does, but a category not yet loaded counts as having the picture,
// since its file is listed and hasn't been tried. Once the category is loaded, an unreadable file
// answers false.
bool CLMClipartManager::HasPicture(int32_t index) {
  if (index < 0) return false;
  if (index >= kUserFirst) return userStore_->GetPicture(index - kUserFirst) != nullptr;
  std::lock_guard<std::mutex> guard(lock_);
  if (index >= clipartTotal_) return myStore_->GetPicture(index - clipartTotal_) != nullptr;
  int32_t n = index;
  for (auto& [name, category] : categories_) {
    const int32_t count = static_cast<int32_t>(category.files.size());
    if (n < count) return !category.loaded || category.store->GetPicture(n) != nullptr;
    n -= count;
  }
  return false;
}

// The store's own ids start below the user range; adding kUserFirst moves them there, and GetImage
// subtracts it again.
int32_t CLMClipartManager::AddPicture(ISXPicture* picture) {
  const int32_t id = userStore_->GetOrAddId(picture);
  return id < 0 ? -1 : id + kUserFirst;
}

int32_t CLMClipartManager::AddPictureFromFile(const SXString& path) {
  const int32_t id = userStore_->AddFromFile(path);
  if (id < 0) {
    AddError(path, "not a readable picture, skipped");
    return -1;
  }
  return id + kUserFirst;
}

void CLMClipartManager::GetCategoryNames(std::vector<SXString>& names) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : categories_) names.push_back(entry.first);
}

// An unknown name counts as loaded, as there is nothing to load for it.
bool CLMClipartManager::IsCategoryLoaded(const SXString& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = categories_.find(name);
  return it == categories_.end() || it->second.loaded;
}

// True only from the moment LoadNow starts reading; a request still waiting in the queue answers
// false. An unknown name answers true.
bool CLMClipartManager::IsCategoryLoading(const SXString& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = categories_.find(name);
  return it == categories_.end() || it->second.loading;
}

int32_t CLMClipartManager::GetClipartTotal() const {
  std::lock_guard<std::mutex> guard(lock_);
  return clipartTotal_;
}

int32_t CLMClipartManager::GetCategoryFileCount(const SXString& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = categories_.find(name);
  return it == categories_.end() ? 0 : static_cast<int32_t>(it->second.files.size());
}

void CLMClipartManager::StartWorker() {
  // Called with the lock held.
  if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
}

// Returns at once; the notification tells when the category is ready. Asking for a loaded category
// reads nothing again but still sends the notification.
void CLMClipartManager::RequestCategoryLoad(const SXString& name) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // No thread may be started once the destructor has begun to wait for the worker.
    if (stopping_) return;
    pending_.push_back(name);
    StartWorker();
  }
  changed_.notify_all();
}

void CLMClipartManager::WorkerLoop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
    if (stopping_) return;
    const SXString name = pending_.front();
    pending_.pop_front();
    // Set under the same lock as the removal from the queue, so WaitIdle can't see an empty queue
    // while this name is still to be loaded.
    workerBusy_ = true;
    // LoadNow and Notify take the lock themselves, and reading files shouldn't block the other
    // callers.
    guard.unlock();
    const bool known = LoadNow(name);
    if (known) Notify(name);
    guard.lock();
    workerBusy_ = false;
    // Wakes WaitIdle, which waits for workerBusy_ to drop.
    changed_.notify_all();
  }
}

// The result says whether the category is known, not whether its pictures could be read; it is
// also true when the load is given up because of stopping.
bool CLMClipartManager::LoadNow(const SXString& name) {
  std::vector<SXString> files;
  {
    std::unique_lock<std::mutex> guard(lock_);
    auto it = categories_.find(name);
    if (it == categories_.end()) return false;
    // Another thread's load of the same category finishes first.
    changed_.wait(guard, [&] { return stopping_ || !it->second.loading; });
    if (stopping_ || it->second.loaded) return true;
    // Claims the category: other threads asking for it now wait above until loading is cleared,
    // then find it loaded. The file list is copied so that reading can go on without the lock.
    it->second.loading = true;
    files = it->second.files;
  }
  auto store = std::make_unique<CSXImageStore>(true, 0);
  std::vector<SXString> failed;
  for (size_t i = 0; i < files.size(); ++i) {
    std::unique_ptr<ISXPicture> picture = SXLoadPictureFile(files[i]);
    if (!picture) {
      failed.push_back(files[i]);
      continue;
    }
    // The id is the file's place in the category, so unreadable files leave gaps and the other
    // pictures still match the index arithmetic of GetImage.
    if (store->AddWithId(static_cast<int32_t>(i), picture.get()) >= 0) picture.release();
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    Category& category = categories_[name];
    // The store and both flags change under one lock, so no reader finds the category marked as
    // loaded while it still has the empty store.
    category.store = std::move(store);
    category.loaded = true;
    category.loading = false;
    for (const SXString& path : failed) {
      errors_.push_back(path + u": not a readable picture, skipped");
    }
  }
  changed_.notify_all();
  return true;
}

// Sends the message through the poster, or directly on the calling thread if there is none. The
// poster is copied so that it runs without the lock, as listeners may call back into the manager.
void CLMClipartManager::Notify(const SXString& name) {
  Poster poster;
  {
    std::lock_guard<std::mutex> guard(lock_);
    poster = poster_;
  }
  // Held weakly, so a queued delivery doesn't keep the flag alive. An expired pointer means the
  // manager is gone, a false flag that its destructor has begun; either way the message is
  // dropped.
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  auto deliver = [this, alive, name] {
    auto flag = alive.lock();
    if (!flag || !flag->load()) return;
    CLMClipartLoadNotificationMessage message(name);
    BroadcastNotification(&message);
  };
  if (poster) {
    poster(std::move(deliver));
  } else {
    deliver();
  }
}

// Reads on the calling thread and returns when the category is loaded; no notification is sent.
void CLMClipartManager::LoadCategory(const SXString& name) {
  LoadNow(name);
}

// Covers only the worker's queue, not loads running through LoadCategory. A message handed to the
// poster may still be undelivered on return.
void CLMClipartManager::WaitIdle() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return stopping_ || (pending_.empty() && !workerBusy_); });
}

// Loads the category first if needed. places receives the place of each picture the target store
// accepted, added after what the vector already holds; it is needed because unreadable files leave
// gaps.
void CLMClipartManager::CopyCategoryPictures(const SXString& name, CSXImageStore* store,
                                             std::vector<int32_t>* places) {
  if (store == nullptr) return;
  LoadNow(name);
  std::lock_guard<std::mutex> guard(lock_);
  auto it = categories_.find(name);
  // The category can still be unloaded here if LoadNow gave up because the manager is stopping.
  if (it == categories_.end() || !it->second.loaded) return;
  for (const auto& [place, picture] : it->second.store->GetPictures()) {
    if (store->GetOrAddId(picture) >= 0 && places) places->push_back(place);
  }
}

void CLMClipartManager::CopyMyPictures(CSXImageStore* store, std::vector<int32_t>* places) {
  if (store == nullptr) return;
  for (const auto& [place, picture] : myStore_->GetPictures()) {
    if (store->GetOrAddId(picture) >= 0 && places) places->push_back(place);
  }
}

// Turns a place in a category into an index: with 8 files in the first category, place 2 of the
// second gives 10. An empty category name means the user's folder; that picture is read from its
// file into the user store and gets an index in the user range.
int32_t CLMClipartManager::GetGlobalIndex(int32_t place, const SXString& category) {
  if (place < 0) return -1;
  if (category.empty()) {
    if (place >= static_cast<int32_t>(myPaths_.size())) return -1;
    // Done before the lock is taken, since a failed read reports through AddError, which locks.
    return AddPictureFromFile(myPaths_[place]);
  }
  std::lock_guard<std::mutex> guard(lock_);
  int32_t first = 0;
  for (const auto& [name, entry] : categories_) {
    const int32_t count = static_cast<int32_t>(entry.files.size());
    if (name == category) return place < count ? first + place : -1;
    first += count;
  }
  return -1;
}

// The reverse of the category arithmetic: index 10 with 8 files in the first category is place 2
// of the second, and false for any other category. An empty name accepts only indexes behind the
// cliparts. place is written only when the answer is true.
bool CLMClipartManager::GetLocalIndex(int32_t index, const SXString& category, int32_t& place) {
  std::lock_guard<std::mutex> guard(lock_);
  if (index < 0 || index >= clipartTotal_ + static_cast<int32_t>(myPaths_.size())) return false;
  if (category.empty()) {
    if (index < clipartTotal_) return false;
    place = index - clipartTotal_;
    return true;
  }
  if (index >= clipartTotal_) return false;
  int32_t first = 0;
  for (const auto& [name, entry] : categories_) {
    const int32_t count = static_cast<int32_t>(entry.files.size());
    if (name == category) {
      if (index < first || index >= first + count) return false;
      place = index - first;
      return true;
    }
    first += count;
  }
  return false;
}
