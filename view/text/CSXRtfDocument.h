#pragma once
// RTF in and out of a QTextDocument, over our own reader and writer.

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <string>
#include <string_view>

#include "view/text/CSXRtfReader.h"

class QTextDocument;
struct CSXRunText;

class CSXRtfDocument {
 public:
  // Character-format properties that QTextCharFormat has no field for.
  static constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
  static constexpr int kPitchFamilyProperty = QTextFormat::UserProperty + 2;

  // Replaces the document's content; on failure the document is left as it was.
  static bool Read(std::string_view rtf, QTextDocument& doc, SXRtfError* error = nullptr);
  static bool Read(SXStringView rtf, QTextDocument& doc, SXRtfError* error = nullptr);
  // Replaces the document with as much of the text as can be read: all of it, or what came
  // before a fault. False when there was a fault.
  static bool ReadReadable(SXStringView rtf, QTextDocument& doc);
  // Reads into runs and nothing else; on failure `runs` holds what came before the fault.
  static bool ReadRuns(std::string_view rtf, CSXRunText& runs, SXRtfError* error = nullptr);
  static bool ReadRuns(SXStringView rtf, CSXRunText& runs, SXRtfError* error = nullptr);
  static std::string Write(const QTextDocument& doc);

  static QTextCharFormat ToQt(const SXRtfCharFormat& f);
  static QTextBlockFormat ToQt(const SXRtfParaFormat& p);
  // Fields the format leaves open take the document's default font.
  static SXRtfCharFormat FromQt(const QTextCharFormat& f, const QTextDocument& doc);
  static SXRtfParaFormat FromQt(const QTextBlockFormat& p);

  // Block margins are pixels of the 96-dpi layout; RTF measures in twips.
  static constexpr double kTwipsPerPixel = 15.0;
};
