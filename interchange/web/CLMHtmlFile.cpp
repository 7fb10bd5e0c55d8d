/*
 * Gathers a page in memory through the << operators, which all end in the loop that adds carriage
 * returns, and replaces the target only in Close. Close works once, and a page destroyed without
 * it leaves an older file as it was.
 */
#include "interchange/web/CLMHtmlFile.h"

#include <QByteArray>
#include <QString>

#include "interchange/web/LMHtmlText.h"
#include "view/platform/QtStrings.h"

CLMHtmlFile::CLMHtmlFile(const std::filesystem::path& path)
    : file_(QString::fromStdString(path.string())) {
  open_ = file_.open(QIODevice::WriteOnly);
  if (!open_) error_ = FromQString(file_.errorString());
}

CLMHtmlFile& CLMHtmlFile::operator<<(std::string_view text) {
  for (char c : text) {
    if (c == '\n') text_ += '\r';
    text_ += c;
  }
  return *this;
}

CLMHtmlFile& CLMHtmlFile::operator<<(SXStringView text) {
  return *this << std::string_view(SXToUtf8(text));
}

CLMHtmlFile& CLMHtmlFile::operator<<(long long number) {
  return *this << std::string_view(std::to_string(number));
}

bool CLMHtmlFile::Close() {
  if (!open_) return false;
  open_ = false;
  const auto size = static_cast<qint64>(text_.size());
  if (file_.write(text_.data(), size) != size) {
    error_ = FromQString(file_.errorString());
    file_.cancelWriting();
    return false;
  }
  if (!file_.commit()) {
    error_ = FromQString(file_.errorString());
    return false;
  }
  return true;
}

SXString LMPathText(const std::filesystem::path& path) {
  return SXFromUtf8(path.string());
}

std::filesystem::path LMPathOf(const SXString& text) {
  return std::filesystem::path(SXToUtf8(text));
}

SXString LMUrlPart(const SXString& name) {
  // The listed characters stay as they are, so "Plan(2)" keeps its brackets while a space becomes
  // "%20"; an "&" let through here is left to HtmlAttribute.
  const QByteArray encoded = ToQString(name).toUtf8().toPercentEncoding("()!$*+,;=@&'");
  return HtmlAttribute(SXFromUtf8(std::string_view(encoded.constData(), encoded.size())));
}
