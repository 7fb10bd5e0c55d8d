#pragma once
// Base of process-wide service objects that need no owner: every live one is deleted at exit.

class CSXAutoReleaseObject {
 public:
  CSXAutoReleaseObject();
  virtual ~CSXAutoReleaseObject();
  CSXAutoReleaseObject(const CSXAutoReleaseObject&) = delete;
  CSXAutoReleaseObject& operator=(const CSXAutoReleaseObject&) = delete;

  // Deletes every live object, one after the other, until none is left. Runs at exit by itself.
  static void ReleaseAll();
  static bool IsLive(const CSXAutoReleaseObject* object);
};
