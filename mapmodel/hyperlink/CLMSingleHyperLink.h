#pragma once
// A topic's hyperlink and its one-line text form, shared by the model, the views, the
// hyperlink dialog and the exchange formats.

#include <cstdint>
#include <memory>

#include "framework/core/SXString.h"

enum ELMHyperLinkKind : int32_t {
  kLinkNone = 0,
  kLinkUrl = 1,
  kLinkTopic = 2,
  kLinkFile = 3,
  kLinkFolder = 4,
  kLinkEmail = 5,
};

struct HyperLinkRecord {
  SXString target;  // for kLinkTopic the topic id in decimal
  int32_t kind = kLinkNone;
  int32_t option = 0;  // 0, 1 or 2, carried unchanged
  bool operator==(const HyperLinkRecord&) const = default;
};

// The keyword of a kind ("_NONE_", "_URL_", ...); the empty text outside 0..5.
const SXString& GetHyperLinkKeyword(int32_t kind);

// A topic link's target: the id in decimal.
SXString MakeTopicLinkTarget(int32_t topicId);

class ILMMultiHyperLink {
 public:
  virtual ~ILMMultiHyperLink() = default;
  virtual int32_t GetLinkCount() const = 0;
  virtual const HyperLinkRecord* GetLink(int32_t index) const = 0;
  virtual void SetLink(int32_t index, const HyperLinkRecord& record) = 0;
  virtual void AddLink(const HyperLinkRecord& record) = 0;
  virtual void RemoveLink(int32_t index) = 0;
  virtual bool FromString(SXStringView text) = 0;
  virtual SXString ToString() const = 0;
};

// Holds at most one link.
class CLMSingleHyperLink : public ILMMultiHyperLink {
 public:
  CLMSingleHyperLink() = default;
  CLMSingleHyperLink(const CLMSingleHyperLink& other);
  CLMSingleHyperLink& operator=(const CLMSingleHyperLink& other);

  int32_t GetLinkCount() const override { return record_ ? 1 : 0; }
  const HyperLinkRecord* GetLink(int32_t index) const override;
  void SetLink(int32_t index, const HyperLinkRecord& record) override;
  void AddLink(const HyperLinkRecord& record) override;
  void RemoveLink(int32_t index) override;
  bool FromString(SXStringView text) override;
  SXString ToString() const override;

 private:
  std::unique_ptr<HyperLinkRecord> record_;
};
