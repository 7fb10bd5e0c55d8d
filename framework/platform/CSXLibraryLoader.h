#pragma once
// Loaders of optional shared libraries over dlopen/dlsym. Only absolute paths are loaded: a bare
// name would run whatever library of that name the search path finds first.

class ISXLibraryLoader {
 public:
  virtual ~ISXLibraryLoader() = default;
  virtual bool Load(const char* path) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void* GetProc(const char* name) const = 0;
};

class CSXDLLLoader : public ISXLibraryLoader {
 public:
  CSXDLLLoader() = default;
  ~CSXDLLLoader() override;
  CSXDLLLoader(const CSXDLLLoader&) = delete;
  CSXDLLLoader& operator=(const CSXDLLLoader&) = delete;

  // Frees a library already held; fails for no name, a name that is not an absolute path, or a
  // library that cannot be loaded (LastError() then says why).
  bool Load(const char* path) override;
  bool IsLoaded() const override { return module_ != nullptr; }
  void* GetProc(const char* name) const override;
  const char* LastError() const { return error_; }

 private:
  void Free();
  void* module_ = nullptr;
  const char* error_ = nullptr;
};

class CSXLibraryLoader : public ISXLibraryLoader {
 public:
  CSXLibraryLoader() = default;
  ~CSXLibraryLoader() override;
  CSXLibraryLoader(const CSXLibraryLoader&) = delete;
  CSXLibraryLoader& operator=(const CSXLibraryLoader&) = delete;

  bool Load(const char* path) override;
  bool IsLoaded() const override;
  void* GetProc(const char* name) const override;

 private:
  CSXDLLLoader* loader_ = nullptr;
};
