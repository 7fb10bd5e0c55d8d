#pragma once
// The countdown of the Timer toolbar and of the brainstorming panel: three fields (hours,
// minutes, seconds) count down once a second, the short sound plays in the last ten seconds and
// at zero the final sound, the message and the start value come back. The count is a whole
// number of seconds, so a count of a day or more keeps its days.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class QLineEdit;
class ILMSoundPlayer;

// What one step of the fields does.
struct LMCountdownStep {
  QString hours, minutes, seconds;  // the fields afterwards
  bool playShort = false;
  bool playFinal = false;
  bool timeUp = false;  // the count reached zero: stop, tell, refill from the start value
};

class CLMCountdown : public QObject {
 public:
  static constexpr int32_t kShortSound = 373;
  static constexpr int32_t kFinalSound = 374;
  static constexpr const char* kTimeUp = "Time is up!";

  // A field's text as a decimal number: anything else, or a missing field, counts 0.
  static int64_t FieldValue(const QLineEdit* field);
  static int64_t FieldValue(const QString& text);
  static int64_t TotalSeconds(int64_t h, int64_t m, int64_t s);
  // Two digits each, hours as many as they need.
  static void Split(int64_t seconds, QString& h, QString& m, QString& s);
  static LMCountdownStep Step(const QString& h, const QString& m, const QString& s,
                              int64_t startSeconds);

  // periodMs: 1000 for the toolbar; 500 for the panel, whose colons blink on every tick and
  // whose count moves on every second tick.
  CLMCountdown(int periodMs, QObject* parent = nullptr);

  void SetFields(QLineEdit* hours, QLineEdit* minutes, QLineEdit* seconds);
  void SetSound(ILMSoundPlayer* sound) { sound_ = sound; }
  bool IsRunning() const { return running_; }
  int64_t StartSeconds() const { return startSeconds_; }
  void SetStartSeconds(int64_t seconds) { startSeconds_ = seconds; }

  // Start reads the fields as the new start value; stop leaves the remaining time in them.
  void Start();
  void Stop();
  void Toggle() { running_ ? Stop() : Start(); }
  // Writes the start value into the fields.
  void ResetFields();
  // One beat of the clock; the timer calls it, tests call it in its place.
  void Tick();
  // The timer stays off when tests drive the beats themselves.
  void SetTimerEnabled(bool on) { timerEnabled_ = on; }

  // At zero, after the fields were refilled (the program shows "Time is up!" here).
  std::function<void()> onTimeUp;
  // The colons of the panel: shown or hidden on each half-second beat.
  std::function<void(bool shown)> onColons;
  // Running state changed (the fields' enabled state follows it).
  std::function<void(bool running)> onRunningChanged;

 private:
  void Write(const QString& h, const QString& m, const QString& s);

  int periodMs_;
  QTimer timer_;
  bool timerEnabled_ = true;
  QPointer<QLineEdit> hours_, minutes_, seconds_;
  ILMSoundPlayer* sound_ = nullptr;
  bool running_ = false;
  bool colonPhase_ = false;
  int64_t startSeconds_ = 0;
};
