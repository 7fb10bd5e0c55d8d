/*
 * Drives the countdown by hand, with its timer switched off, and reads the result from the three
 * text fields it writes to. Start takes the start value from those fields, Tick moves one beat,
 * and Stop leaves the remaining time in them, so the fields must be set before Start. Sounds go
 * through a recorder to ALSA's null device, which lets the tests check both which sound was asked
 * for and that playing it did not fail.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <vector>

#include "shell/format/CLMCountdown.h"
#include "shell/platform/CLMAlsaSound.h"

namespace {
// Hands every sound to ALSA's null device and remembers which were asked for.
class RecordingSound : public ILMSoundPlayer {
 public:
  CLMAlsaSound alsa{"null"};
  std::vector<int32_t> played;
  // Recorded before it is passed on, so the list is complete even when the device has not played
  // the sound yet.
  void Play(int32_t id) override {
    played.push_back(id);
    alsa.Play(id);
  }
};

class Countdown : public testing::Test {
 protected:
  void SetUp() override {
    clock_.SetTimerEnabled(false);  // the test is the clock
    clock_.SetFields(&h_, &m_, &s_);
    clock_.SetSound(&sound_);
    clock_.onTimeUp = [this] { ++timeUp_; };
  }
  // The texts go in as they are, so a test can enter 90 minutes or a word.
  void Set(const char* h, const char* m, const char* s) {
    h_.setText(QString::fromLatin1(h));
    m_.setText(QString::fromLatin1(m));
    s_.setText(QString::fromLatin1(s));
  }
  QString Shown() const { return h_.text() + ":" + m_.text() + ":" + s_.text(); }

  // The clock holds pointers to the fields and the sound, so it is declared after them and
  // destroyed before them.
  QLineEdit h_, m_, s_;
  RecordingSound sound_;
  CLMCountdown clock_{1000};
  int timeUp_ = 0;
};
}  // namespace

TEST_F(Countdown, ZeroEndsOnTheFirstTickWithTheFinalSoundAndTheStartValue) {
  Set("00", "00", "00");
  clock_.Start();
  // A countdown from zero still runs until a tick finds nothing left.
  EXPECT_TRUE(clock_.IsRunning());
  clock_.Tick();
  EXPECT_EQ(timeUp_, 1);
  EXPECT_FALSE(clock_.IsRunning());
  EXPECT_EQ(Shown(), QStringLiteral("00:00:00"));
  EXPECT_EQ(sound_.played, std::vector<int32_t>{CLMCountdown::kFinalSound});
  EXPECT_EQ(QString::fromLatin1(CLMCountdown::kTimeUp), QStringLiteral("Time is up!"));
}

TEST_F(Countdown, OverflowingFieldsAndDaysCountDownAsWholeSeconds) {
  // For example, 90 minutes are 5400 seconds; one tick leaves 5399, shown as 01:29:59.
  const struct {
    const char *h, *m, *s;
    const char* after;
  } cases[] = {
      {"00", "90", "00", "01:29:59"},  // minutes carry into hours
      {"25", "00", "00", "24:59:59"},  // a day is kept, not wrapped
      {"24", "00", "00", "23:59:59"}, {"00", "00", "75", "00:01:14"},
      {"x", "01", "", "00:00:59"},  // a non-number reads 0
  };
  for (const auto& c : cases) {
    Set(c.h, c.m, c.s);
    clock_.Start();
    clock_.Tick();
    EXPECT_EQ(Shown(), QString::fromLatin1(c.after)) << c.h << ":" << c.m << ":" << c.s;
    clock_.Stop();
  }
  Set("25", "00", "00");
  clock_.Start();
  // 25 hours are 90000 seconds, and 3601 ticks leave 86399, one second under a day, so the run
  // crosses the 24 hour mark.
  for (int i = 0; i < 3601; ++i) clock_.Tick();
  EXPECT_EQ(Shown(), QStringLiteral("23:59:59"));
  EXPECT_TRUE(sound_.played.empty());
}

TEST_F(Countdown, TheShortSoundPlaysInTheLastTenSecondsThenTheFieldsRefill) {
  Set("00", "00", "12");
  clock_.Start();
  std::vector<int32_t> perTick;
  // Twelve ticks take the count from 12 to 0, and the thirteenth finds zero and ends it. The short
  // sound comes with ticks 4 to 12, which start from 9 down to 1 seconds.
  for (int i = 0; i < 13; ++i) {
    const size_t before = sound_.played.size();
    clock_.Tick();
    // A list that did not grow means a silent tick, noted as 0.
    perTick.push_back(sound_.played.size() > before ? sound_.played.back() : 0);
  }
  const std::vector<int32_t> expected = {0, 0, 0, 373, 373, 373, 373, 373, 373, 373, 373, 373, 374};
  EXPECT_EQ(perTick, expected);
  EXPECT_EQ(timeUp_, 1);
  EXPECT_EQ(Shown(), QStringLiteral("00:00:12"));  // the start value again
  // The sounds went to the device without failing.
  sound_.alsa.WaitIdle();
  EXPECT_GE(sound_.alsa.PlayedCount(), 1);
  EXPECT_EQ(sound_.alsa.FailedCount(), 0);
}

TEST_F(Countdown, StoppingKeepsTheRemainingTimeAndStartingTakesItAsTheStartValue) {
  Set("00", "10", "00");
  clock_.Start();
  clock_.Tick();
  clock_.Stop();
  EXPECT_EQ(Shown(), QStringLiteral("00:09:59"));
  clock_.Tick();  // a beat after the stop changes nothing
  // Start reads the fields again, so the new start value is 599 and not the original 600.
  clock_.Start();
  EXPECT_EQ(clock_.StartSeconds(), 599);
}

TEST(CountdownPanel, ColonsBlinkOnEveryBeatAndTheCountMovesOnEverySecond) {
  QLineEdit h, m, s;
  // With beats of 500 ms two ticks make a second, so four ticks take 30 to 28 while the colons
  // change four times.
  CLMCountdown clock(500);
  clock.SetTimerEnabled(false);
  clock.SetFields(&h, &m, &s);
  std::vector<bool> colons;
  clock.onColons = [&](bool shown) { colons.push_back(shown); };
  h.setText(QStringLiteral("00"));
  m.setText(QStringLiteral("00"));
  s.setText(QStringLiteral("30"));
  clock.Start();
  // Drops what Start itself reported, so that only the beats are compared.
  colons.clear();
  for (int i = 0; i < 4; ++i) clock.Tick();
  EXPECT_EQ(colons, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(s.text(), QStringLiteral("28"));
}

TEST(AlsaSound, UnknownSoundsAreNotPlayedAndKnownOnesHaveSamples) {
  EXPECT_TRUE(CLMAlsaSound::Samples(1).empty());
  EXPECT_GT(CLMAlsaSound::Samples(CLMCountdown::kShortSound).size(), 0u);
  EXPECT_GT(CLMAlsaSound::Samples(CLMCountdown::kFinalSound).size(),
            CLMAlsaSound::Samples(CLMCountdown::kShortSound).size());
  CLMAlsaSound sound("null");
  sound.Play(1);
  sound.WaitIdle();
  // An unknown id is ignored: it counts neither as played nor as failed.
  EXPECT_EQ(sound.PlayedCount() + sound.FailedCount(), 0);
}
