#include "view/spelling/CSpellCheckWorker.h"

#include <QChar>
#include <algorithm>

#include "view/spelling/CQVSpellCheckerEngine.h"

CSpellCheckWorker::CSpellCheckWorker(std::shared_ptr<CQVSpellCheckerEngine> engine)
    : engine_(std::move(engine)) {}

CSpellCheckWorker::~CSpellCheckWorker() {
  Stop();
}

// Unicode's classes, not the C library's locale. Asked of each character as it comes: a table
// of every character, made when the first editor opens, cost more than the texts ever ask.
bool CSpellCheckWorker::IsSeparator(char16_t c) {
  const QChar q(c);
  return c == 0 || (c != u'-' && (q.isPunct() || q.isSymbol() || q.isSpace()));
}

std::optional<CSpellCheckWorker::Range> CSpellCheckWorker::WordAt(SXStringView text, int index) {
  // A click after the last character lands on no word.
  if (index < 0 || static_cast<size_t>(index) >= text.size()) return std::nullopt;
  const auto i = static_cast<size_t>(index);
  if (IsSeparator(text[i])) return std::nullopt;
  size_t end = i;
  while (end < text.size() && !IsSeparator(text[end])) ++end;
  size_t start = i;
  while (start > 0 && !IsSeparator(text[start - 1])) --start;
  return Range(static_cast<int>(start), static_cast<int>(end));
}

bool CSpellCheckWorker::SetText(SXStringView text) {
  std::lock_guard<std::mutex> guard(lock_);
  if (text_ == text) return false;
  // Whether this was an append is decided by the thread against what it checked last: deciding
  // here could drop a full check that is still pending.
  text_ = SXString(text);
  wake_ = true;
  signal_.notify_all();
  return true;
}

void CSpellCheckWorker::RequestFullCheck(int flag) {
  std::lock_guard<std::mutex> guard(lock_);
  if (flag) {
    wake_ = true;
    signal_.notify_all();
  }
  fullCheck_ = flag;
}

bool CSpellCheckWorker::IsFullCheckRequested() const {
  std::lock_guard<std::mutex> guard(lock_);
  return fullCheck_ != 0;
}

SXString CSpellCheckWorker::GetText() const {
  std::lock_guard<std::mutex> guard(lock_);
  return text_;
}

int CSpellCheckWorker::GetMisspellingCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(ranges_.size());
}

CSpellCheckWorker::Range CSpellCheckWorker::GetRange(int index) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (index < 0 || static_cast<size_t>(index) >= ranges_.size()) return {0, 0};
  return ranges_[static_cast<size_t>(index)];
}

std::vector<CSpellCheckWorker::Range> CSpellCheckWorker::GetRanges() const {
  std::lock_guard<std::mutex> guard(lock_);
  return ranges_;
}

void CSpellCheckWorker::AddRange(int start, int end) {
  std::lock_guard<std::mutex> guard(lock_);
  ranges_.emplace_back(start, end);
}

bool CSpellCheckWorker::RemoveRange(int start, int end) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto it = std::find(ranges_.begin(), ranges_.end(), Range(start, end));
  if (it == ranges_.end()) return false;
  ranges_.erase(it);
  return true;
}

void CSpellCheckWorker::ClearRanges() {
  std::lock_guard<std::mutex> guard(lock_);
  ranges_.clear();
}

bool CSpellCheckWorker::IsRunning() const {
  std::lock_guard<std::mutex> guard(lock_);
  return running_;
}

void CSpellCheckWorker::Start() {
  if (IsRunning()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = false;
    done_ = false;
    fullCheck_ = 1;
    wake_ = true;
  }
  thread_ = std::thread(&CSpellCheckWorker::ThreadMain, this);
  WaitDone();
  std::lock_guard<std::mutex> guard(lock_);
  running_ = true;
}

bool CSpellCheckWorker::Stop() {
  if (!IsRunning()) return false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
    done_ = false;
    wake_ = true;
    signal_.notify_all();
  }
  thread_.join();
  std::lock_guard<std::mutex> guard(lock_);
  running_ = false;
  return true;
}

void CSpellCheckWorker::ResetDone() {
  std::lock_guard<std::mutex> guard(lock_);
  done_ = false;
}

void CSpellCheckWorker::WaitDone() {
  std::unique_lock<std::mutex> guard(lock_);
  signal_.wait(guard, [this] { return done_; });
}

void CSpellCheckWorker::WaitIdle() {
  std::unique_lock<std::mutex> guard(lock_);
  signal_.wait(guard, [this] { return !running_ || (!wake_ && !busy_); });
}

void CSpellCheckWorker::ThreadMain() {
  SXString lastChecked;
  size_t scan = 0;
  for (;;) {
    SXString text;
    bool full = false;
    {
      std::unique_lock<std::mutex> guard(lock_);
      signal_.wait(guard, [this] { return wake_; });
      if (stop_) {
        done_ = true;
        signal_.notify_all();
        return;
      }
      text = text_;
      busy_ = true;
      wake_ = false;  // a text stored during the pass wakes the thread again
      const bool appended = !lastChecked.empty() && text.size() >= lastChecked.size() &&
                            text.compare(0, lastChecked.size(), lastChecked) == 0;
      if (!text.empty() && (fullCheck_ || !appended)) {
        full = true;
        fullCheck_ = 0;  // only a pass that does the full check clears the request
      }
    }
    if (!text.empty() && (full || text != lastChecked)) {
      Pass(text, full, scan, lastChecked.size());
      lastChecked = text;
    }
    std::lock_guard<std::mutex> guard(lock_);
    busy_ = false;
    done_ = true;
    signal_.notify_all();
  }
}

void CSpellCheckWorker::Pass(const SXString& text, bool full, size_t& scan, size_t checked) {
  // `scan` is where the previous pass stopped being sure: the start of a last word that the
  // text may still grow, or the end of a text that ended in a separator.
  if (full) {
    ClearRanges();
    scan = 0;
  } else if (scan < checked) {
    RemoveRange(static_cast<int>(scan), static_cast<int>(checked));
  }
  const size_t length = text.size();
  size_t pos = scan;
  scan = length;
  while (pos < length) {
    if (IsSeparator(text[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < length && !IsSeparator(text[end])) ++end;
    const SXStringView word(text.data() + pos, end - pos);
    if (!engine_ || !engine_->CheckWord(word)) {
      AddRange(static_cast<int>(pos), static_cast<int>(end));
    }
    if (end == length) {
      scan = pos;
      break;
    }
    pos = end;
  }
}
