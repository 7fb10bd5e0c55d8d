// Writing and reading a large archive of mixed primitives and strings, beside a plain memcpy
// of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXFile.h"
#include "framework/io/CSXMemoryFile.h"

namespace {

// Times one fixed stream of records going through CSXArch, in memory and on a scratch file,
// against a bare memcpy. WriteRecords and ReadRecords are a pair and must keep the same order of
// fields. Sample() holds the bytes of that stream, made once; it is the input of the memory read
// and the byte count behind each throughput figure.
constexpr int kRecords = 500000;  // 6 values each: 3 million primitives and strings

const SXString kTexts[] = {u"Main Topic", u"Subtopic 12", u"", u"A longer note about the task"};

// The record number alone decides the values, so each run writes the same bytes. The short keeps
// the low 16 bits: record 40000 writes -25536.
void WriteRecords(CSXArch& ar) {
  for (int i = 0; i < kRecords; ++i) {
    ar.WriteLong(i).WriteDouble(i * 0.25).WriteBool(i & 1).WriteShort(static_cast<int16_t>(i));
    ar.WriteWString(kTexts[i & 3]);
    ar.WriteString("CLMBranch");
  }
}

// The error state is asked for once, after the last record; the values read are not compared with
// those written.
bool ReadRecords(CSXArch& ar) {
  int32_t l;
  double d;
  bool b;
  int16_t s;
  SXString text;
  std::string narrow;
  for (int i = 0; i < kRecords; ++i) {
    ar.ReadLong(l).ReadDouble(d).ReadBool(b).ReadShort(s);
    ar.ReadWString(text);
    ar.ReadString(narrow);
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(text.data());
  }
  return !ar.HasError();
}

std::vector<uint8_t> Archived() {
  CSXArch ar(nullptr, 0, false);
  WriteRecords(ar);
  auto* file = static_cast<ISXMemoryFile*>(ar.GetFile());
  // The bytes are copied out while the archive still lives; the position after the last write is
  // their count.
  const auto* p = static_cast<const uint8_t*>(file->GetBuffer());
  return {p, p + file->GetPosition()};
}

const std::vector<uint8_t>& Sample() {
  static const std::vector<uint8_t> bytes = Archived();
  return bytes;
}

void BM_ArchiveWriteMemory(benchmark::State& state) {
  for (auto _ : state) {
    CSXArch ar(nullptr, 0, false);
    WriteRecords(ar);
    benchmark::DoNotOptimize(ar.GetPosition());
  }
  // Sample() is called after the loop, so making it stays out of the timing.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Sample().size()));
}
BENCHMARK(BM_ArchiveWriteMemory)->Unit(benchmark::kMillisecond);

void BM_ArchiveReadMemory(benchmark::State& state) {
  std::vector<uint8_t> bytes = Sample();
  for (auto _ : state) {
    CSXArch ar(bytes.data(), bytes.size(), true);
    if (!ReadRecords(ar)) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ArchiveReadMemory)->Unit(benchmark::kMillisecond);

void BM_ArchiveWriteReadDisk(benchmark::State& state) {
  CSXFile scratch(std::nullopt, kSXFileRead | kSXFileWrite | kSXFileBinary);
  for (auto _ : state) {
    scratch.Seek(0, kSXSeekBegin);
    {
      // The writing archive ends with this block, so whatever its destructor does comes before the
      // flush, the rewind and the read.
      CSXArch out(scratch, false);
      WriteRecords(out);
    }
    scratch.Flush();
    scratch.Seek(0, kSXSeekBegin);
    CSXArch in(scratch, true);
    if (!ReadRecords(in)) state.SkipWithError("read failed");
  }
  // Twice the size, as each iteration writes the stream and reads it back.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * Sample().size()));
}
BENCHMARK(BM_ArchiveWriteReadDisk)->Unit(benchmark::kMillisecond);

// The floor: moving the same bytes with one memcpy.
void BM_MemcpySameBytes(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = Sample();
  std::vector<uint8_t> target(bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    // Makes the compiler take the target as read, or it could drop the copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
