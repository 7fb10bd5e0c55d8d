#pragma once
// Seeds of a target's corpus written from records that the program itself made.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using FuzzSeeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Writes each seed as <folder>/<name> and says on stderr whether paste(bytes) takes it: a seed
// that is refused would leave the paths behind the checks unexplored.
template <class Paste>
void WriteFuzzSeeds(const char* folder, const FuzzSeeds& seeds, Paste paste) {
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    std::vector<uint8_t> copy = bytes;
    const bool ok = paste(copy);
    std::fprintf(stderr, "%s: %s\n", name.c_str(), ok ? "pasted" : "refused");
  }
}
