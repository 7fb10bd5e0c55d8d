#pragma once
// The liveness guard, the one answer to "the code I just called may have destroyed me".
//
// Every object that calls out to code it does not control while it is in the middle of
// something (a broadcaster or dispatcher delivering, a responder running a command handler, a
// view calling its delegates, a substrate committing through its editor, a worker calling an
// engine) holds a CSXAliveToken. Before the call it takes a CSXAliveWatch of itself and of every
// other object it will touch afterwards (the sender, the editor, the next observer); after each
// call it asks the watches, and touches nothing that is gone. A delivery then goes on with the
// objects that are left, or stops when the object it walks (its own listener list) is gone:
//
//   const CSXAliveWatch self = m_alive.Watch();
//   listener->HandleNotification(this, notification);
//   if (!self.IsAlive()) return;  // destroyed by the listener: not one member more
//
// A reference kept beyond one call (an object reference, a process-wide accessor) keeps a watch
// and resolves to null once its object is gone, whoever freed it.
//
// Rules for new classes: hold the token as a member (or inherit it from a base that has one),
// take watches on the stack for the length of a call-out, never keep a raw pointer across a
// call-out without a watch beside it. A token ends with its owner; a destructor that itself calls
// out may end it first with Kill(). Copying an owner gives the copy a life of its own.
//
// Threads: IsAlive may be asked on any thread. The token is made on its first Watch(), so the
// first Watch() must not race with another Watch() or with the owner's destruction; an owner
// watched from several threads takes a first watch in its constructor.

#include <memory>

class CSXAliveWatch;

class CSXAliveToken {
 public:
  CSXAliveToken() = default;
  ~CSXAliveToken() = default;
  CSXAliveToken(const CSXAliveToken&) noexcept {}
  CSXAliveToken& operator=(const CSXAliveToken&) noexcept { return *this; }

  inline CSXAliveWatch Watch() const;
  // Every watch taken so far answers false from now on; later watches see a new life.
  void Kill() { m_life.reset(); }

 private:
  struct Life {};
  mutable std::shared_ptr<Life> m_life;
  friend class CSXAliveWatch;
};

class CSXAliveWatch {
 public:
  // Watches nothing: never alive.
  CSXAliveWatch() = default;

  bool IsAlive() const { return !m_life.expired(); }
  void Reset() { m_life.reset(); }

 private:
  friend class CSXAliveToken;
  explicit CSXAliveWatch(const std::shared_ptr<CSXAliveToken::Life>& life) : m_life(life) {}
  std::weak_ptr<CSXAliveToken::Life> m_life;
};

inline CSXAliveWatch CSXAliveToken::Watch() const {
  if (!m_life) m_life = std::make_shared<Life>();
  return CSXAliveWatch(m_life);
}
