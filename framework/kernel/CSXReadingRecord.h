#pragma once
// While one lives on a thread, the object a load made to read its record into is being attached:
// the record is read into it at once, so its defaults may leave alone what the record sets (a
// large map attaches every drawing it reads, and each default would be written twice). Only the
// object named answers, not others that its attaching makes.

class CSXReadingRecord {
 public:
  // object: the manager's object pointer (CSXObjectT*), as the attached object converts itself.
  explicit CSXReadingRecord(const void* object) : outer_(t_object) { t_object = object; }
  ~CSXReadingRecord() { t_object = outer_; }
  CSXReadingRecord(const CSXReadingRecord&) = delete;
  CSXReadingRecord& operator=(const CSXReadingRecord&) = delete;

  static bool Is(const void* object) { return object != nullptr && object == t_object; }

 private:
  static inline thread_local const void* t_object = nullptr;
  const void* outer_;
};
