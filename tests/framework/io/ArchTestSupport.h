#pragma once
// Shared by the archive and variant tests: write through a storing archive over memory and
// hand back the bytes written.

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/io/CSXArch.h"
#include "framework/io/CSXMemoryFile.h"

namespace ideora::test {

inline std::vector<uint8_t> StoreBytes(const std::function<void(CSXArch&)>& write) {
  CSXArch ar(nullptr, 0, false);
  write(ar);
  ar.FlushBlocks();
  auto* file = static_cast<ISXMemoryFile*>(ar.GetFile());
  const auto* p = static_cast<const uint8_t*>(file->GetBuffer());
  return std::vector<uint8_t>(p, p + file->GetPosition());
}

}  // namespace ideora::test
