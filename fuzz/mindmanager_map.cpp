// A MindManager map from hostile bytes, as a zip archive or as a bare Document.xml: it reads or
// refuses, and what it reads is a tree whose relations end inside it and whose pictures lie in
// the import's own folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "interchange/mindmanager/MMan5Reader.h"
#include "interchange/platform/IXPrivateFolder.h"

namespace {

void Check(const MMan5MapRecord& map) {
  std::unordered_set<const MMan5TopicRecord*> records;
  std::vector<const MMan5TopicRecord*> pending{&map};
  for (const auto& t : map.mainTopics) pending.push_back(t.get());
  while (!pending.empty()) {
    const MMan5TopicRecord* r = pending.back();
    pending.pop_back();
    records.insert(r);
    for (const auto& c : r->children) {
      if (c->parent != r) __builtin_trap();
      pending.push_back(c.get());
    }
  }
  const std::string folder = map.folder ? map.folder->GetPath() + "/" : std::string("\x01");
  for (const MMan5TopicRecord* r : records) {
    for (const MMan5RelationEntry& e : r->relations)
      if (e.target && !records.count(e.target)) __builtin_trap();
    for (const std::string* file : {&r->pictureFile, &r->style.customShapePictureFile})
      if (!file->empty() && file->rfind(folder, 0) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IXPrivateFolder input;
  if (!input.IsValid()) return 0;
  std::string path;
  FILE* f = input.CreateFile("input.mmap", &path);
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  MMan5MapRecord map;
  std::string error;
  IXZipLimits limits;
  limits.memberBytes = 4 * 1024 * 1024;
  limits.totalBytes = 8 * 1024 * 1024;
  if (ReadMindManager5Map(path, map, &error, limits)) {
    Check(map);
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
