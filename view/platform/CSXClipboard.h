#pragma once
// The program's clipboard formats by small integer ids, and the clipboard itself, over QClipboard
// and QMimeData. Text is "text/plain", pictures Qt's image formats, rich text "text/rtf", and every
// other name a MIME type of our own ("CBF_LM_BRANCH" is "application/x-ideora-cbf-lm-branch").
// What comes from the clipboard is outside data: sizes are capped and pictures decoded by Qt.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/SXString.h"

class QMimeData;
class TKBMContext;

// Foreign blocks larger than this are treated as absent.
inline constexpr qsizetype kSXMaxClipboardBytes = 64 * 1024 * 1024;

class ISXClpBrdFormatManager {
 public:
  virtual ~ISXClpBrdFormatManager() = default;
  // The next id, or 0 (the id is used up all the same) when the name makes no format. A name
  // registered before keeps its id, so that every part of the program sees one id per format.
  virtual int32_t RegisterFormat(SXStringView name) = 0;
};

class CSXClpBrdFormatManager : public ISXClpBrdFormatManager {
 public:
  enum Kind { kPrivate, kText, kImage, kRichText };

  int32_t RegisterFormat(SXStringView name) override;
  // The MIME types written for the id (first) and tested for its availability; empty for none.
  QStringList GetNativeFormats(int32_t id) const;
  // The id a MIME type stands for, 0 for none.
  int32_t GetFormatId(const QString& mimeType) const;
  Kind GetKind(int32_t id) const;
  int32_t GetTextId() const { return textId_; }
  int32_t GetImageId() const { return imageId_; }
  int32_t GetRichTextId() const { return richTextId_; }
  // The ids a set of data offers, in the order of its formats, each once.
  std::vector<int32_t> CollectFormats(const QMimeData& data) const;

  static QString MimeTypeForName(SXStringView name);
  static const QStringList& ImageMimeTypes();

 private:
  int32_t nextId_ = 1;
  int32_t textId_ = 0;
  int32_t imageId_ = 0;
  int32_t richTextId_ = 0;
  std::map<int32_t, Kind> kinds_;
  std::map<int32_t, QStringList> natives_;
  std::map<QString, int32_t> ids_;
  std::map<SXString, int32_t> names_;
};

class ISXClipboardController {
 public:
  virtual ~ISXClipboardController() = default;
  virtual bool IsFormatAvailable(int32_t id) = 0;
  // The first of the ids whose data is on the clipboard, 0 for none.
  virtual int32_t GetPriorityFormat(const int32_t* ids, int32_t count) = 0;
  virtual int32_t CountFormats() = 0;
  // Without `keep` the clipboard is emptied; what is set goes to the clipboard at CloseClip.
  virtual bool OpenClip(bool keep) = 0;
  virtual bool CloseClip() = 0;
  virtual bool EmptyClip() = 0;
  virtual int32_t GetSequenceNumber() = 0;
  virtual int32_t GetFormatDataSize(int32_t id) = 0;
  virtual bool GetFormatData(int32_t id, void* buffer, int32_t capacity) = 0;
  virtual bool SetFormatData(int32_t id, const void* bytes, int32_t count) = 0;
  virtual bool SetClipImage(const TKBMContext& image) = 0;
  // A new picture the caller owns.
  virtual bool GetClipImage(std::unique_ptr<TKBMContext>& image) = 0;
  virtual bool ClipReserved13(void*) { return false; }
  virtual bool ClipReserved14(void*) { return false; }
  virtual bool GetClipText(SXString& text) = 0;
  virtual bool SetClipText(SXStringView text) = 0;
};

class CSXClipboardController : public ISXClipboardController {
 public:
  explicit CSXClipboardController(CSXClpBrdFormatManager& formats);
  ~CSXClipboardController() override;

  bool IsFormatAvailable(int32_t id) override;
  int32_t GetPriorityFormat(const int32_t* ids, int32_t count) override;
  int32_t CountFormats() override;
  bool OpenClip(bool keep) override;
  bool CloseClip() override;
  bool EmptyClip() override;
  int32_t GetSequenceNumber() override;
  int32_t GetFormatDataSize(int32_t id) override;
  bool GetFormatData(int32_t id, void* buffer, int32_t capacity) override;
  bool SetFormatData(int32_t id, const void* bytes, int32_t count) override;
  bool SetClipImage(const TKBMContext& image) override;
  bool GetClipImage(std::unique_ptr<TKBMContext>& image) override;
  bool GetClipText(SXString& text) override;
  bool SetClipText(SXStringView text) override;

  bool IsOpen() const { return open_; }
  // How often the formats on offer were asked of the system clipboard; for tests.
  int64_t OfferAsks() const { return offerAsks_; }

 private:
  // What the clipboard offers, asked of the system once after each change of its data: under X
  // every question is a round trip to the server, and the command states ask after every key.
  struct Offer {
    int32_t sequence = -1;
    QStringList formats;
    bool image = false;
  };
  const Offer& Offered();
  const QMimeData* Current() const;
  // The bytes of the id as they would be read, within the size cap; empty when absent.
  QByteArray ReadBlock(int32_t id) const;

  CSXClpBrdFormatManager& formats_;
  bool open_ = false;
  bool dirty_ = false;
  std::unique_ptr<QMimeData> pending_;
  int32_t sequence_ = 0;
  // Without an application when made, no change is heard: every question asks the system.
  bool watching_ = false;
  Offer offer_;
  int64_t offerAsks_ = 0;
  std::unique_ptr<class QObject> watcher_;
};

// Text from UTF-16 bytes up to the first zero character, never past the block.
SXString SXTextFromUtf16Block(const char* bytes, qsizetype size);
// A picture decoded by Qt from the data's image formats; null when none decodes or it is too large.
std::unique_ptr<TKBMContext> SXImageFromMimeData(const QMimeData& data);

// The process-wide objects, made on first use; the six names of the program are registered in
// their order ("CBF_LM_BRANCH" 1 ... "SX_RTF_TEXT" 6) when the manager is made.
CSXClpBrdFormatManager* GetClipboardFormatManager();
ISXClipboardController* GetClipboardController();

enum SXClipboardFormatIds : int32_t {
  kCbfLmBranch = 1,
  kCbfLmClipart = 2,
  kCbfLmQSymbol = 3,
  kSXUnicodeString = 4,
  kSXImage = 5,
  kSXRtfText = 6,
};
