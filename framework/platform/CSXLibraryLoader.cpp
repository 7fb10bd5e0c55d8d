/*
 * Wraps one dlopen handle so that it is closed on reload or destruction, and adds an outer loader
 * that keeps an inner one only while its library is loaded.
 */
#include "framework/platform/CSXLibraryLoader.h"

#include <dlfcn.h>

CSXDLLLoader::~CSXDLLLoader() {
  Free();
}

void CSXDLLLoader::Free() {
  if (module_ != nullptr) dlclose(module_);
  module_ = nullptr;
}

bool CSXDLLLoader::Load(const char* path) {
  Free();
  error_ = nullptr;
  if (path == nullptr || path[0] == '\0') {
    error_ = "no library named";
    return false;
  }
  if (path[0] != '/') {
    error_ = "a library is loaded only by its absolute path";
    return false;
  }
  // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
  // RTLD_LOCAL keeps its symbols from libraries loaded later.
  module_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) error_ = "the library could not be loaded";
  return module_ != nullptr;
}

void* CSXDLLLoader::GetProc(const char* name) const {
  if (module_ == nullptr || name == nullptr) return nullptr;
  return dlsym(module_, name);
}

CSXLibraryLoader::~CSXLibraryLoader() {
  delete loader_;
}

bool CSXLibraryLoader::Load(const char* path) {
  // The old loader goes first, so a failed load leaves none.
  delete loader_;
  loader_ = nullptr;
  if (path == nullptr) return false;
  loader_ = new CSXDLLLoader();
  if (!loader_->Load(path)) {
    delete loader_;
    loader_ = nullptr;
    return false;
  }
  return true;
}

bool CSXLibraryLoader::IsLoaded() const {
  return loader_ != nullptr && loader_->IsLoaded();
}

void* CSXLibraryLoader::GetProc(const char* name) const {
  return loader_ != nullptr ? loader_->GetProc(name) : nullptr;
}
