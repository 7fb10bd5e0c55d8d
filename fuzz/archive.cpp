// Drives the archive readers over hostile bytes: primitives, strings, references, variants and
// nested blocks, in an order the input chooses. The same bytes are also read from a disk file,
// through the archive's read-ahead window and straight, which must see the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXFile.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/values/CSXVariant.h"
#include "tests/framework/io/PlainFileStream.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

template <class T>
void Note(std::string& trace, const T& value) {
  trace.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Runs the input's operations over `ar`, whose bytes `bytes` holds, and notes what each saw. A
// memory file stays within its bytes; a disk file may be sought past its end.
std::string Run(CSXArch& ar, const uint8_t* ops, size_t opCount, const uint8_t* bytes,
                size_t length, bool inMemory) {
  std::string trace;
  SXBlockCursor cursor;
  for (size_t i = 0; i < opCount; ++i) {
    const uint8_t op = ops[i];
    const int64_t before = ar.GetPosition();
    switch (op % 13) {
      case 0: {
        int32_t v = 1;
        ar.ReadLong(v);
        if (ar.HasError()) Check(v == 0);
        Note(trace, v);
        break;
      }
      case 1: {
        double d;
        float f;
        int16_t s;
        bool b;
        ar.ReadDouble(d).ReadFloat(f).ReadShort(s).ReadBool(b);
        Note(trace, d);
        Note(trace, f);
        Note(trace, s);
        Note(trace, b);
        break;
      }
      case 2: {
        SXString s;
        ar.ReadWString(s);
        trace.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
        break;
      }
      case 3: {
        std::string s;
        ar.ReadString(s);
        trace += s;
        break;
      }
      case 4: {
        std::vector<int32_t> ids;
        if (ar.ReadObjectRefVector(ids)) {
          for (int32_t id : ids) Check(id >= -1);
        }
        Note(trace, ids.size());
        break;
      }
      case 5: {
        CSXVariant v;
        if (v.Serialize(ar)) {
          // What was read writes back to exactly the bytes it came from.
          CSXArch out(nullptr, 0, false);
          Check(v.Serialize(out));
          auto* file = static_cast<ISXMemoryFile*>(out.GetFile());
          const int64_t written = file->GetPosition();
          Check(written == ar.GetPosition() - before);
          Check(written >= 4);
          Check(std::memcmp(file->GetBuffer(), bytes + before, written) == 0);
        }
        break;
      }
      case 6:
        Note(trace, ar.BeginBlock(static_cast<uint8_t>(op >> 4) * 17));
        break;
      case 7:
        ar.EndBlock();
        break;
      case 8:
        ar.SkipBlockRest();
        break;
      case 9:
        cursor.type = static_cast<uint8_t>(op >> 4) * 17;
        Note(trace, ar.FindBlock(cursor));
        break;
      case 10:
        Note(trace, ar.FindNextBlock(cursor));
        break;
      case 11:
        ar.Seek(op >> 3, kSXSeekBegin);
        break;
      case 12:
        ar.CheckCount(op, 4);
        break;
    }
    const int64_t position = ar.GetPosition();
    Check(position >= 0 && (!inMemory || position <= static_cast<int64_t>(length)));
    Note(trace, position);
    Note(trace, ar.HasError());
    Note(trace, ar.HasBlockError());
  }
  return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t opCount = std::min<size_t>(data[0], size - 1);
  const uint8_t* ops = data + 1;
  // The archive's bytes in a buffer of exactly their size, so any over-read is caught.
  const size_t length = size - 1 - opCount;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[length ? length : 1]);
  if (length) std::memcpy(bytes.get(), ops + opCount, length);
  {
    CSXArch ar(bytes.get(), length, true);
    Run(ar, ops, opCount, bytes.get(), length, true);
  }

  static const std::string path = "/tmp/ideora-fuzz-archive-" + std::to_string(getpid()) + ".bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (length) std::fwrite(bytes.get(), 1, length, f);
  std::fclose(f);
  const SXString name = SXFromUtf8(path);
  CSXFile plainFile(name, kSXFileModeLoad);
  CPlainFileStream plain(plainFile);
  CSXArch straight(plain, true);
  CSXArch windowed(name, true);
  Check(straight.IsOpen() && windowed.IsOpen());
  Check(Run(windowed, ops, opCount, bytes.get(), length, false) ==
        Run(straight, ops, opCount, bytes.get(), length, false));
  return 0;
}
