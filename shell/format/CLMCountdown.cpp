/*
 * Counts a time down in three text fields, which themselves hold the remaining time. Start saves
 * their value as the start value and runs the timer; each counting beat in Tick reads the fields,
 * lets Step work out the next texts and sounds, and writes them back. An edit made while it runs
 * therefore changes the count. At zero the start value is written back.
 */
#include "shell/format/CLMCountdown.h"

#include <QLineEdit>

#include "shell/format/ILMSoundPlayer.h"

int64_t CLMCountdown::FieldValue(const QString& text) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok, 10);
  // Fields hold small counts; a huge typed number is capped so the sums cannot overflow.
  if (!ok || v < 0) return 0;
  return std::min<qlonglong>(v, 1'000'000'000LL);
}

int64_t CLMCountdown::FieldValue(const QLineEdit* field) {
  return field != nullptr ? FieldValue(field->text()) : 0;
}

int64_t CLMCountdown::TotalSeconds(int64_t h, int64_t m, int64_t s) {
  return h * 3600 + m * 60 + s;
}

void CLMCountdown::Split(int64_t seconds, QString& h, QString& m, QString& s) {
  if (seconds < 0) seconds = 0;
  // Hours are not wrapped at 24: 90000 seconds give "25", "00", "00".
  h = QStringLiteral("%1").arg(seconds / 3600, 2, 10, QLatin1Char('0'));
  m = QStringLiteral("%1").arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'));
  s = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

LMCountdownStep CLMCountdown::Step(const QString& hText, const QString& mText, const QString& sText,
                                   int64_t startSeconds) {
  LMCountdownStep step;
  const int64_t h = FieldValue(hText);
  const int64_t m = FieldValue(mText);
  const int64_t s = FieldValue(sText);
  // Zero is checked before subtracting, so "00" stays visible for a full beat before time is up.
  // From 0:00:01 the short sound plays and the fields go to zero; the next step plays the final
  // sound and refills them. The short sound covers 9 down to 1.
  if (h == 0 && m == 0) {
    if (s == 0) {
      step.playFinal = true;
      step.timeUp = true;
      Split(startSeconds, step.hours, step.minutes, step.seconds);
      return step;
    }
    step.playShort = s < 10;
  }
  // Going through the total handles borrowing and odd input: 0:90:00 is 5400 seconds and becomes
  // 01:29:59.
  Split(TotalSeconds(h, m, s) - 1, step.hours, step.minutes, step.seconds);
  return step;
}

CLMCountdown::CLMCountdown(int periodMs, QObject* parent) : QObject(parent), periodMs_(periodMs) {
  timer_.setInterval(periodMs_);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void CLMCountdown::SetFields(QLineEdit* hours, QLineEdit* minutes, QLineEdit* seconds) {
  hours_ = hours;
  minutes_ = minutes;
  seconds_ = seconds;
}

void CLMCountdown::Start() {
  if (running_) return;
  startSeconds_ = TotalSeconds(FieldValue(hours_.data()), FieldValue(minutes_.data()),
                               FieldValue(seconds_.data()));
  running_ = true;
  colonPhase_ = false;
  if (timerEnabled_) timer_.start();
  if (onColons) onColons(true);
  if (onRunningChanged) onRunningChanged(true);
}

void CLMCountdown::Stop() {
  if (!running_) return;
  timer_.stop();
  running_ = false;
  colonPhase_ = false;
  if (onColons) onColons(true);
  if (onRunningChanged) onRunningChanged(false);
}

void CLMCountdown::ResetFields() {
  QString h, m, s;
  Split(startSeconds_, h, m, s);
  Write(h, m, s);
}

void CLMCountdown::Write(const QString& h, const QString& m, const QString& s) {
  if (hours_) hours_->setText(h);
  if (minutes_) minutes_->setText(m);
  if (seconds_) seconds_->setText(s);
}

void CLMCountdown::Tick() {
  if (!running_) return;
  if (periodMs_ < 1000) {
    // Half-second beats: the colons blink on each, the count moves on every second one.
    if (onColons) onColons(colonPhase_);
    // The phase is read before it flips. After Start it is false, so the first beat hides the
    // colons and the second shows them and moves the count.
    const bool move = colonPhase_;
    colonPhase_ = !colonPhase_;
    if (!move) return;
  }
  if (!hours_) return;
  const LMCountdownStep step = Step(hours_->text(), minutes_ ? minutes_->text() : QString(),
                                    seconds_ ? seconds_->text() : QString(), startSeconds_);
  if (step.playFinal) {
    if (sound_ != nullptr) sound_->Play(kFinalSound);
  } else if (step.playShort && sound_ != nullptr) {
    sound_->Play(kShortSound);
  }
  // Stopping comes first and onTimeUp last, so the callback finds the refilled fields and may call
  // Start again.
  if (step.timeUp) Stop();
  Write(step.hours, step.minutes, step.seconds);
  if (step.timeUp && onTimeUp) onTimeUp();
}
