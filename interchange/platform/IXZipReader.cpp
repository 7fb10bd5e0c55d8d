/*
 * Opens a zip archive with libzip and unpacks single members into memory within the caps of
 * limits_. Open comes first, and replaces an archive opened before. ReadMember adds what it
 * delivers to total_, so the total cap holds across all reads from one archive. Outcomes travel as
 * Result values, which Describe puts into words.
 */
#include "interchange/platform/IXZipReader.h"

#include <zip.h>

#include <cstdio>

IXZipReader::~IXZipReader() {
  if (archive_) zip_discard(archive_);
}

bool IXZipReader::LooksLikeZip(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[4] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // A file shorter than four bytes fails here, and so does an empty archive, which has no local
  // header.
  return n == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

IXZipReader::Result IXZipReader::Open(const std::string& path) {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  total_ = 0;
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  // An archive cut off at its end still begins with a local header, so it counts as damaged and
  // not as some other kind of file.
  if (!za) return error == ZIP_ER_NOZIP && !LooksLikeZip(path) ? kNotZip : kDamaged;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0) {
    zip_discard(za);
    return kDamaged;
  }
  if (count > limits_.members) {
    zip_discard(za);
    return kTooManyMembers;
  }
  archive_ = za;
  return kOk;
}

IXZipReader::Result IXZipReader::ReadMember(std::string_view baseName,
                                            std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!archive_) return kMissing;
  const std::string name(baseName);
  // ZIP_FL_NODIR leaves folders out of the comparison: a/Document.xml is found as Document.xml.
  const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NODIR);
  if (index < 0) return kMissing;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return kDamaged;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return kEncrypted;
  // Refuses by the stated size before anything is unpacked. With the default caps and 400 MiB
  // already read, a member of 200 MiB passes the first test but not the second, as 600 is over
  // 512.
  if ((st.valid & ZIP_STAT_SIZE) &&
      (st.size > limits_.memberBytes || total_ + st.size > limits_.totalBytes))
    return kTooLarge;
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file)
    return zip_error_code_zip(zip_get_error(archive_)) == ZIP_ER_NOPASSWD ? kEncrypted : kDamaged;
  // The stated size may lie: count what really comes out.
  uint8_t chunk[64 * 1024];
  Result result = kOk;
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
    if (n < 0) {
      result = kDamaged;
      break;
    }
    if (n == 0) break;
    // Checked before the chunk is appended, so bytes never grows past a cap. total_ does not
    // include this member yet, hence the sum.
    if (bytes.size() + static_cast<uint64_t>(n) > limits_.memberBytes ||
        total_ + bytes.size() + static_cast<uint64_t>(n) > limits_.totalBytes) {
      result = kTooLarge;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  zip_fclose(file);
  if (result != kOk) {
    // A failed read leaves no partial data behind and does not count towards total_.
    bytes.clear();
    return result;
  }
  total_ += bytes.size();
  return kOk;
}

const char* IXZipReader::Describe(Result result) {
  switch (result) {
    case kOk:
      return "";
    case kNotZip:
      return "The file is not a zip archive.";
    case kDamaged:
      return "The map archive is damaged or incomplete.";
    case kTooManyMembers:
      return "The map archive holds too many files to be a map.";
    case kTooLarge:
      return "The map archive unpacks to more data than a map can hold.";
    case kEncrypted:
      return "The map archive is encrypted and cannot be read.";
    case kMissing:
      return "The map archive holds no Document.xml.";
  }
  return "";
}
