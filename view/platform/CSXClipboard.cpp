/*
 * Moves text, pictures and private data between the program and the system clipboard as Qt MIME
 * data. The format manager maps names to ids and ids to MIME types, and the controller works with
 * those ids. Writing runs from OpenClip through the Set calls to CloseClip: data gathers in
 * pending_ and reaches the clipboard at the close. Reading uses the clipboard's current data, not
 * pending_, so what was just set cannot be read back before CloseClip. A change counter fed by a
 * Qt signal lets repeated availability checks reuse one answer.
 */
#include "view/platform/CSXClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <algorithm>
#include <cstring>

#include "view/graphics/TKBMContext.h"
#include "view/platform/QtStrings.h"

namespace {

const QString kTextMime = QStringLiteral("text/plain");
const QString kRtfMime = QStringLiteral("text/rtf");
const QString kQtImageMime = QStringLiteral("application/x-qt-image");

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'-' || c == u'.';
}

}  // namespace

// ---- formats

QString CSXClpBrdFormatManager::MimeTypeForName(SXStringView name) {
  // An empty result refuses the name. An accepted one is folded to lower case with hyphens, so
  // CBF_LM_BRANCH ends in cbf-lm-branch.
  if (name.empty() || name.size() > 64) return {};
  QString mime = QStringLiteral("application/x-ideora-");
  for (char16_t c : name) {
    if (!IsNameChar(c)) return {};
    mime += c == u'_' ? QChar(u'-') : QChar(c).toLower();
  }
  return mime;
}

const QStringList& CSXClpBrdFormatManager::ImageMimeTypes() {
  static const QStringList types{kQtImageMime,
                                 QStringLiteral("image/png"),
                                 QStringLiteral("image/bmp"),
                                 QStringLiteral("image/jpeg"),
                                 QStringLiteral("image/gif"),
                                 QStringLiteral("image/tiff")};
  return types;
}

// Three names are tied to standard MIME types; others get a private one. Registering a name again
// returns its first id, and 0 reports a name that cannot form a MIME type.
int32_t CSXClpBrdFormatManager::RegisterFormat(SXStringView name) {
  if (auto known = names_.find(SXString(name)); known != names_.end()) return known->second;
  const int32_t id = nextId_++;
  Kind kind = kPrivate;
  QStringList natives;
  if (name == u"SX_UNICODE_STRING") {
    kind = kText;
    natives = {kTextMime};
    textId_ = id;
  } else if (name == u"SX_IMAGE") {
    kind = kImage;
    natives = ImageMimeTypes();
    imageId_ = id;
  } else if (name == u"SX_RTF_TEXT") {
    kind = kRichText;
    natives = {kRtfMime};
    richTextId_ = id;
  } else {
    const QString mime = MimeTypeForName(name);
    if (mime.isEmpty()) return 0;
    natives = {mime};
  }
  names_.emplace(SXString(name), id);
  kinds_[id] = kind;
  natives_[id] = natives;
  // emplace keeps the first owner of a MIME type: A_B and a-b fold to the same type, and the
  // reverse lookup stays with whichever was registered first.
  for (const QString& mime : natives) ids_.emplace(mime, id);
  return id;
}

QStringList CSXClpBrdFormatManager::GetNativeFormats(int32_t id) const {
  auto it = natives_.find(id);
  return it == natives_.end() ? QStringList() : it->second;
}

int32_t CSXClpBrdFormatManager::GetFormatId(const QString& mimeType) const {
  auto it = ids_.find(mimeType);
  return it == ids_.end() ? 0 : it->second;
}

CSXClpBrdFormatManager::Kind CSXClpBrdFormatManager::GetKind(int32_t id) const {
  auto it = kinds_.find(id);
  return it == kinds_.end() ? kPrivate : it->second;
}

std::vector<int32_t> CSXClpBrdFormatManager::CollectFormats(const QMimeData& data) const {
  std::vector<int32_t> out;
  QStringList formats = data.formats();
  // Qt keeps a picture under its own type without listing a MIME type of an image.
  if (data.hasImage() && !formats.contains(kQtImageMime)) formats.append(kQtImageMime);
  for (const QString& format : formats) {
    const int32_t id = GetFormatId(format);
    // Several image types share one id, so a picture offered as both PNG and BMP is listed once.
    if (id != 0 && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

// ---- helpers for outside data

SXString SXTextFromUtf16Block(const char* bytes, qsizetype size) {
  SXString text;
  if (!bytes || size < 2) return text;
  // An odd last byte is ignored: 5 bytes give at most 2 characters.
  const qsizetype units = size / 2;
  text.reserve(static_cast<size_t>(units));
  for (qsizetype i = 0; i < units; ++i) {
    char16_t c;
    // Copied with memcpy because the incoming bytes need not be aligned for char16_t.
    std::memcpy(&c, bytes + i * 2, 2);
    if (c == 0) break;
    text += c;
  }
  return text;
}

// Qt's ready picture is preferred; otherwise the encoded types are tried in list order until one
// decodes. Null means that none did or that the chosen picture is too large.
std::unique_ptr<TKBMContext> SXImageFromMimeData(const QMimeData& data) {
  QImage image;
  if (data.hasImage()) image = qvariant_cast<QImage>(data.imageData());
  if (image.isNull()) {
    for (const QString& mime : CSXClpBrdFormatManager::ImageMimeTypes()) {
      if (mime == kQtImageMime || !data.hasFormat(mime)) continue;
      const QByteArray bytes = data.data(mime);
      if (bytes.isEmpty() || bytes.size() > kSXMaxClipboardBytes) continue;
      QBuffer buffer;
      buffer.setData(bytes);
      QImageReader reader(&buffer);
      // Checking the announced size before decoding spares the memory of an oversized picture. A
      // reader may announce no valid size; the test after the loop covers that.
      const QSize size = reader.size();
      if (size.isValid() &&
          (size.width() > kTKMaxPictureSide || size.height() > kTKMaxPictureSide)) {
        continue;
      }
      if (reader.read(&image) && !image.isNull()) break;
      // A failed read may leave a partial picture, which must not be returned if no later type
      // decodes.
      image = QImage();
    }
  }
  if (image.isNull() || image.width() > kTKMaxPictureSide || image.height() > kTKMaxPictureSide)
    return nullptr;
  auto context = std::make_unique<TKBMContext>();
  context->SetFromImage(image);
  return context;
}

// ---- controller

namespace {

// Adds one to the given counter at each clipboard change. The counter must outlive the watcher;
// destroying the watcher ends the connection.
class ClipboardWatcher : public QObject {
 public:
  explicit ClipboardWatcher(int32_t* counter) {
    if (QGuiApplication::instance() == nullptr) return;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [counter] { ++*counter; });
  }
};

}  // namespace

CSXClipboardController::CSXClipboardController(CSXClpBrdFormatManager& formats)
    : formats_(formats),
      watching_(QGuiApplication::instance() != nullptr),
      watcher_(std::make_unique<ClipboardWatcher>(&sequence_)) {}

CSXClipboardController::~CSXClipboardController() = default;

// The returned data belongs to the clipboard and may go away at its next change, so it is used at
// once and not kept.
const QMimeData* CSXClipboardController::Current() const {
  if (QGuiApplication::instance() == nullptr) return nullptr;
  return QGuiApplication::clipboard()->mimeData();
}

const CSXClipboardController::Offer& CSXClipboardController::Offered() {
  // The watcher counts every change of the data, ours and other programs' alike.
  if (watching_ && offer_.sequence == sequence_) return offer_;
  ++offerAsks_;
  // Stamped before the clipboard is asked, so a change arriving during the query makes this answer
  // stale and the next call asks again. An unwatched controller asks every time.
  offer_ = Offer{sequence_, {}, false};
  if (const QMimeData* data = Current()) {
    offer_.formats = data->formats();
    offer_.image = data->hasImage();
  }
  return offer_;
}

bool CSXClipboardController::IsFormatAvailable(int32_t id) {
  if (QGuiApplication::instance() == nullptr) return false;
  const Offer& offer = Offered();
  if (formats_.GetKind(id) == CSXClpBrdFormatManager::kImage && offer.image) return true;
  for (const QString& mime : formats_.GetNativeFormats(id))
    if (offer.formats.contains(mime)) return true;
  return false;
}

int32_t CSXClipboardController::GetPriorityFormat(const int32_t* ids, int32_t count) {
  if (!ids) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (IsFormatAvailable(ids[i])) return ids[i];
  return 0;
}

int32_t CSXClipboardController::CountFormats() {
  const QMimeData* data = Current();
  return data ? static_cast<int32_t>(data->formats().size()) : 0;
}

bool CSXClipboardController::OpenClip(bool keep) {
  if (QGuiApplication::instance() == nullptr) return false;
  pending_ = std::make_unique<QMimeData>();
  // With keep, a session without writes leaves the clipboard alone at CloseClip; without keep,
  // closing publishes even an empty set.
  dirty_ = !keep;
  if (keep) {
    if (const QMimeData* current = Current()) {
      for (const QString& format : current->formats())
        pending_->setData(format, current->data(format));
      if (current->hasImage()) pending_->setImageData(current->imageData());
    }
  }
  open_ = true;
  return true;
}

bool CSXClipboardController::CloseClip() {
  // The clipboard takes ownership, hence release(); data that was not changed is deleted by the
  // reset below.
  if (open_ && dirty_ && pending_) QGuiApplication::clipboard()->setMimeData(pending_.release());
  pending_.reset();
  open_ = false;
  dirty_ = false;
  return true;
}

bool CSXClipboardController::EmptyClip() {
  if (!open_) return false;
  pending_ = std::make_unique<QMimeData>();
  dirty_ = true;
  return true;
}

int32_t CSXClipboardController::GetSequenceNumber() {
  return sequence_;
}

// Text comes back as UTF-16 with two zero bytes added, so "Hi" gives 6 bytes. Private and rich
// text data are the raw bytes of their first MIME type. An empty result means absent, too large or
// a picture.
QByteArray CSXClipboardController::ReadBlock(int32_t id) const {
  const QMimeData* data = Current();
  if (!data) return {};
  switch (formats_.GetKind(id)) {
    case CSXClpBrdFormatManager::kImage:
      return {};  // pictures are read with GetClipImage
    case CSXClpBrdFormatManager::kText: {
      if (!data->hasText()) return {};
      const QString text = data->text();
      // Text of half the byte limit is already refused, because the terminator takes two more
      // bytes.
      if (text.size() >= kSXMaxClipboardBytes / 2) return {};
      QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
      bytes.append(2, '\0');
      return bytes;
    }
    default:
      break;
  }
  const QStringList natives = formats_.GetNativeFormats(id);
  if (natives.isEmpty() || !data->hasFormat(natives.front())) return {};
  QByteArray bytes = data->data(natives.front());
  if (bytes.size() > kSXMaxClipboardBytes) return {};
  return bytes;
}

int32_t CSXClipboardController::GetFormatDataSize(int32_t id) {
  return static_cast<int32_t>(ReadBlock(id).size());
}

bool CSXClipboardController::GetFormatData(int32_t id, void* buffer, int32_t capacity) {
  if (!open_ || !buffer || capacity <= 0) return false;
  const QByteArray bytes = ReadBlock(id);
  if (bytes.isEmpty()) return false;
  // A smaller buffer gets the leading bytes and the call still returns true; GetFormatDataSize
  // tells the full size.
  std::memcpy(buffer, bytes.constData(),
              static_cast<size_t>(std::min<qsizetype>(bytes.size(), capacity)));
  return true;
}

bool CSXClipboardController::SetFormatData(int32_t id, const void* bytes, int32_t count) {
  if (!open_ || !bytes || count <= 0) return false;
  const char* data = static_cast<const char*>(bytes);
  switch (formats_.GetKind(id)) {
    case CSXClpBrdFormatManager::kImage:
      return false;  // pictures go through SetClipImage
    case CSXClpBrdFormatManager::kText:
      pending_->setText(ToQString(SXTextFromUtf16Block(data, count)));
      break;
    default: {
      const QStringList natives = formats_.GetNativeFormats(id);
      if (natives.isEmpty()) return false;
      pending_->setData(natives.front(), QByteArray(data, count));
      break;
    }
  }
  dirty_ = true;
  return true;
}

bool CSXClipboardController::SetClipImage(const TKBMContext& image) {
  if (!open_ || image.IsEmpty()) return false;
  // A deep copy, so drawing into the context later does not alter the offered picture.
  pending_->setImageData(image.Image().copy());
  dirty_ = true;
  return true;
}

bool CSXClipboardController::GetClipImage(std::unique_ptr<TKBMContext>& image) {
  if (!open_) return false;
  const QMimeData* data = Current();
  if (!data) return false;
  // From here the caller's pointer is overwritten even when no picture is found; the earlier
  // failures leave it alone.
  image = SXImageFromMimeData(*data);
  return image != nullptr;
}

// Needs no OpenClip. Empty text on the clipboard still yields the 2-byte terminator, so the call
// returns true with an empty string.
bool CSXClipboardController::GetClipText(SXString& text) {
  const QByteArray bytes = ReadBlock(formats_.GetTextId());
  if (bytes.isEmpty()) return false;
  text = SXTextFromUtf16Block(bytes.constData(), bytes.size());
  return true;
}

bool CSXClipboardController::SetClipText(SXStringView text) {
  if (!open_) return false;
  SXString terminated(text);
  // The terminator brings empty text to 2 bytes, which SetFormatData accepts; it would refuse a
  // count of 0.
  terminated += u'\0';
  return SetFormatData(formats_.GetTextId(), terminated.data(),
                       static_cast<int32_t>(terminated.size() * 2));
}

// ---- process-wide objects

CSXClpBrdFormatManager* GetClipboardFormatManager() {
  static CSXClpBrdFormatManager* manager = [] {
    auto* m = new CSXClpBrdFormatManager;
    for (const char16_t* name : {u"CBF_LM_BRANCH", u"CBF_LM_CLIPART", u"CBF_LM_QSYMBOL",
                                 u"SX_UNICODE_STRING", u"SX_IMAGE", u"SX_RTF_TEXT"})
      m->RegisterFormat(name);
    return m;
  }();
  return manager;
}

ISXClipboardController* GetClipboardController() {
  // Built on the first call, which must come after the application object exists if clipboard
  // changes are to be watched.
  static CSXClipboardController* controller =
      new CSXClipboardController(*GetClipboardFormatManager());
  return controller;
}
