/*
 * Test double for listeners: each call appends the listener's name and the sender to a log owned
 * by the test, so several listeners sharing one log show the order in which they were reached.
 */
#pragma once
// Listeners that record what reached them, for the notification tests.

#include <functional>
#include <string>
#include <vector>

#include "framework/notify/CSXBroadcaster.h"

namespace ideora::test {

struct Delivery {
  std::string who;
  CSXBroadcaster* sender;
  bool operator==(const Delivery&) const = default;
};

class RecordingListener : public CSXListener {
 public:
  RecordingListener(std::string name, std::vector<Delivery>* log)
      : name(std::move(name)), m_log(log) {}

  bool HandleNotification(CSXBroadcaster* sender, CSXNotification* notification) override {
    m_log->push_back({name, sender});
    // Logged before the callback runs, so deliveries that onCall itself sets off appear after the
    // one that caused them.
    if (onCall) onCall(sender, notification);
    if (deactivate && notification != nullptr) notification->SetActive(false);
    return handles;
  }

  std::string name;
  bool handles = false;
  bool deactivate = false;
  std::function<void(CSXBroadcaster*, CSXNotification*)> onCall;

 private:
  std::vector<Delivery>* m_log;
};

inline std::vector<std::string> Names(const std::vector<Delivery>& log) {
  std::vector<std::string> names;
  for (const auto& d : log) names.push_back(d.who);
  return names;
}

}  // namespace ideora::test
