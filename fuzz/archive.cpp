// Drives the archive readers over hostile bytes: primitives, strings, references, variants and
// nested blocks, in an order the input chooses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"
#include "framework/values/CSXVariant.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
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

  CSXArch ar(bytes.get(), length, true);
  SXBlockCursor cursor;
  for (size_t i = 0; i < opCount; ++i) {
    const uint8_t op = ops[i];
    const int64_t before = ar.GetPosition();
    switch (op % 13) {
      case 0: {
        int32_t v = 1;
        ar.ReadLong(v);
        if (ar.HasError()) Check(v == 0);
        break;
      }
      case 1: {
        double d;
        float f;
        int16_t s;
        bool b;
        ar.ReadDouble(d).ReadFloat(f).ReadShort(s).ReadBool(b);
        break;
      }
      case 2: {
        SXString s;
        ar.ReadWString(s);
        break;
      }
      case 3: {
        std::string s;
        ar.ReadString(s);
        break;
      }
      case 4: {
        std::vector<int32_t> ids;
        if (ar.ReadObjectRefVector(ids)) {
          for (int32_t id : ids) Check(id >= -1);
        }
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
          Check(std::memcmp(file->GetBuffer(), bytes.get() + before, written) == 0);
        }
        break;
      }
      case 6:
        ar.BeginBlock(static_cast<uint8_t>(op >> 4) * 17);
        break;
      case 7:
        ar.EndBlock();
        break;
      case 8:
        ar.SkipBlockRest();
        break;
      case 9:
        cursor.type = static_cast<uint8_t>(op >> 4) * 17;
        ar.FindBlock(cursor);
        break;
      case 10:
        ar.FindNextBlock(cursor);
        break;
      case 11:
        ar.Seek(op >> 3, kSXSeekBegin);
        break;
      case 12:
        ar.CheckCount(op, 4);
        break;
    }
    Check(ar.GetPosition() >= 0 && ar.GetPosition() <= static_cast<int64_t>(length));
  }
  return 0;
}
