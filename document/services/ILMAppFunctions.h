#pragma once
// The application services every subsystem reaches through one process-wide object: the
// program's folders and picture files, following topic hyperlinks, paths relative to a
// document, finding topics by id, the docking panes and a few screen values.

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/SXString.h"
#include "mapmodel/hyperlink/CLMSingleHyperLink.h"

class ILMMapDocument;
class ILPTask;

class ILMAppFunctions {
 public:
  virtual ~ILMAppFunctions() = default;
  virtual SXString GetPathSeparator() = 0;
  virtual SXString GetAppFolder() = 0;
  virtual SXString GetTemplatesFolder() = 0;
  virtual bool ListNumberedImages(std::vector<SXString>& paths, const SXString& setName) = 0;
  virtual bool LoadMarkerImages(std::map<int32_t, SXString>& paths) = 0;
  virtual bool ListThemeFiles(std::vector<SXString>& folders) = 0;
  virtual bool ListClipartFolders(std::vector<SXString>& names) = 0;
  virtual bool ListPngFiles(std::vector<SXString>& paths, const SXString& subFolder) = 0;
  virtual SXString GetMyPicturesFolder() = 0;
  virtual bool ListImageFiles(std::vector<SXString>& paths, const SXString& folder) = 0;
  virtual bool ListFolderFiles(std::vector<SXString>& paths, const SXString& folder,
                               const SXString& pattern) = 0;
  // False when the link cannot be opened and the user asks for a new target.
  virtual bool OpenHyperLink(const HyperLinkRecord& link, ILMMapDocument* document) = 0;
  // Opens a local file or folder with the desktop (never through a command line).
  virtual bool ShellOpen(const SXString& path) = 0;
  virtual void FollowHyperLink(ILPTask* task, ILMMapDocument* document) = 0;
  // The base is the document's "Save path" when `useSavePath` is set, else its file path.
  virtual bool MakeRelativePath(SXString& out, const SXString& path, ILMMapDocument* document,
                                bool useSavePath) = 0;
  // False when the path climbs above the base's root; `out` is then the path unchanged.
  virtual bool MakeAbsolutePath(SXString& out, const SXString& path, ILMMapDocument* document,
                                bool useSavePath) = 0;
  virtual void BrowseLinkTarget(SXString& out, const HyperLinkRecord& link,
                                ILMMapDocument* document) = 0;
  virtual bool GoToTopic(int32_t topicId, ILMMapDocument* document) = 0;
  virtual void GetTopicText(SXString& out, int32_t topicId, ILMMapDocument* document) = 0;
  virtual bool TopicIdExists(int32_t topicId, ILMMapDocument* document) = 0;
  virtual void ShowTextNotePane() = 0;
  virtual void ShowTaskInfoPane() = 0;
  virtual uint32_t GetWindowColor() = 0;
  virtual int32_t GetScreenDpiY() = 0;
  virtual int32_t GetScreenDpiX() = 0;
};

class LMAppFunctions : public ILMAppFunctions {
 public:
  // The one instance, made on first use; Release deletes it at exit for good.
  static LMAppFunctions* Instance();
  static void Release();

  // The program's folder, worked out once from the running program; the shell or a test may
  // point it elsewhere (a trailing separator is added).
  void SetAppFolder(const SXString& folder);
  SXString GetIconsFolder();
  SXString GetClipartsFolder();

  SXString GetPathSeparator() override { return u"/"; }
  SXString GetAppFolder() override;
  SXString GetTemplatesFolder() override;
  bool ListNumberedImages(std::vector<SXString>& paths, const SXString& setName) override;
  bool LoadMarkerImages(std::map<int32_t, SXString>& paths) override;
  bool ListThemeFiles(std::vector<SXString>& folders) override;
  bool ListClipartFolders(std::vector<SXString>& names) override;
  bool ListPngFiles(std::vector<SXString>& paths, const SXString& subFolder) override;
  SXString GetMyPicturesFolder() override;
  bool ListImageFiles(std::vector<SXString>& paths, const SXString& folder) override;
  bool ListFolderFiles(std::vector<SXString>& paths, const SXString& folder,
                       const SXString& pattern) override;
  bool OpenHyperLink(const HyperLinkRecord& link, ILMMapDocument* document) override;
  bool ShellOpen(const SXString& path) override;
  void FollowHyperLink(ILPTask* task, ILMMapDocument* document) override;
  bool MakeRelativePath(SXString& out, const SXString& path, ILMMapDocument* document,
                        bool useSavePath) override;
  bool MakeAbsolutePath(SXString& out, const SXString& path, ILMMapDocument* document,
                        bool useSavePath) override;
  void BrowseLinkTarget(SXString& out, const HyperLinkRecord& link,
                        ILMMapDocument* document) override;
  bool GoToTopic(int32_t topicId, ILMMapDocument* document) override;
  void GetTopicText(SXString& out, int32_t topicId, ILMMapDocument* document) override;
  bool TopicIdExists(int32_t topicId, ILMMapDocument* document) override;
  void ShowTextNotePane() override;
  void ShowTaskInfoPane() override;
  uint32_t GetWindowColor() override;
  int32_t GetScreenDpiY() override;
  int32_t GetScreenDpiX() override;

  // The marker picture file names, by marker number 0 to 6.
  static const char16_t* MarkerFileName(int32_t marker);

 private:
  LMAppFunctions() = default;
  bool OpenLocalTarget(const SXString& target, bool folder, ILMMapDocument* document);
  bool AskForNewLink(int32_t kind);

  SXString appFolder_;
};
