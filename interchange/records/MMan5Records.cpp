/*
 * Builds, copies and takes apart the tree of topic records, in which a record owns its sub-topics
 * and only points back to its parent.
 */
#include "interchange/records/MMan5Records.h"

#include "interchange/platform/IXPrivateFolder.h"

// A record with no parent stands at level -1, so its sub-topics are at 0 and theirs at 1.
MMan5TopicRecord::MMan5TopicRecord(MMan5TopicRecord* parentRecord)
    : parent(parentRecord), level(parentRecord ? parentRecord->level + 1 : -1) {}

// The boundary is cloned but the sub-topics are left out; the copy names the same parent without
// joining its children.
MMan5TopicRecord::MMan5TopicRecord(const MMan5TopicRecord& o)
    : text(o.text),
      fontRuns(o.fontRuns),
      quickSymbols(o.quickSymbols),
      relations(o.relations),
      style(o.style),
      task(o.task),
      pictureFile(o.pictureFile),
      note(o.note),
      objectId(o.objectId),
      hyperlink(o.hyperlink),
      boundary(o.boundary ? std::make_unique<MMan5BoundaryRecord>(*o.boundary) : nullptr),
      parent(o.parent),
      offsetX(o.offsetX),
      offsetY(o.offsetY),
      pictureWidth(o.pictureWidth),
      pictureHeight(o.pictureHeight),
      topicWidth(o.topicWidth),
      padding(o.padding),
      createdPosition(o.createdPosition),
      level(o.level),
      hyperlinkKind(o.hyperlinkKind),
      textAlignment(o.textAlignment),
      picturePlacement(o.picturePlacement),
      verticalAlignment(o.verticalAlignment),
      horizontalAlignment(o.horizontalAlignment),
      rawDirection(o.rawDirection),
      layoutKind(o.layoutKind),
      labelFlag(o.labelFlag),
      calloutFlag(o.calloutFlag),
      producerFlag(o.producerFlag),
      noHyperlink(o.noHyperlink) {}

MMan5TopicRecord::~MMan5TopicRecord() {
  // Deep trees from a file must not recurse once per level: take the descendants apart first.
  std::vector<std::unique_ptr<MMan5TopicRecord>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<MMan5TopicRecord> record = std::move(pending.back());
    pending.pop_back();
    for (auto& child : record->children) pending.push_back(std::move(child));
    // The moves leave null entries; without the clear, this record's own destructor would take
    // them over and dereference them.
    record->children.clear();
  }
}

// The child must not be null and keeps the level it was constructed with; the returned pointer
// stays valid as the list grows.
MMan5TopicRecord* MMan5TopicRecord::AddChild(std::unique_ptr<MMan5TopicRecord> child) {
  child->parent = this;
  children.push_back(std::move(child));
  return children.back().get();
}

MMan5MapRecord::MMan5MapRecord() : MMan5TopicRecord(nullptr) {}

MMan5MapRecord::~MMan5MapRecord() = default;
