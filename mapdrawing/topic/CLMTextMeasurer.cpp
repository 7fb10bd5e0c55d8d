#include "mapdrawing/topic/CLMTextMeasurer.h"

#include <QGuiApplication>
#include <functional>

#include "view/text/CSXRichTextService.h"

CLMTextMeasurer::CLMTextMeasurer() = default;
CLMTextMeasurer::~CLMTextMeasurer() = default;

size_t CLMTextMeasurer::KeyHash::operator()(const KeyView& k) const {
  return std::hash<SXStringView>()(k.text) ^ (std::hash<double>()(k.wrap) * 0x9E3779B97F4A7C15ull);
}

void CLMTextMeasurer::SetService(std::unique_ptr<CSXRichTextService> service) {
  service_ = std::move(service);
  failed_ = false;
  sizes_.clear();
}

bool CLMTextMeasurer::CanMeasure() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool CLMTextMeasurer::Measure(SXStringView text, double wrapWidth, TSXPoint<double>& size) {
  if (auto it = sizes_.find(KeyView{text, wrapWidth}); it != sizes_.end()) {
    size = it->second;
    return true;
  }
  return MeasureAnew(text, wrapWidth, size);
}

void CLMTextMeasurer::Remember(SXStringView text, double wrapWidth, const TSXPoint<double>& size) {
  if (sizes_.size() >= kMaxEntries || sizes_.find(KeyView{text, wrapWidth}) != sizes_.end()) return;
  sizes_.emplace(Key{SXString(text), wrapWidth}, size);
}

bool CLMTextMeasurer::MeasureAnew(SXStringView text, double wrapWidth, TSXPoint<double>& size) {
  if (!CanMeasure()) return false;
  if (!service_ && !failed_) {
    service_ = CreateRichTextService();
    failed_ = service_ == nullptr;
  }
  if (!service_) return false;
  double w = size.x;
  double h = size.y;
  if (!service_->Measure(w, h, text, wrapWidth)) return false;
  ++measured_;
  if (sizes_.size() >= kMaxEntries) sizes_.clear();
  size = {w, h};
  sizes_.insert_or_assign(Key{SXString(text), wrapWidth}, size);
  return true;
}
