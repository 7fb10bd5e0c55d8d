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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

class CSXAliveWatch;

class CSXAliveToken {
 public:
  CSXAliveToken() = default;
  ~CSXAliveToken() { Kill(); }
  CSXAliveToken(const CSXAliveToken&) noexcept {}
  CSXAliveToken& operator=(const CSXAliveToken&) noexcept { return *this; }

  inline CSXAliveWatch Watch() const;
  // The same, for a token whose watches also name its owner (CSXAliveWatch::GetOwner), so that a
  // reference to the owner needs no pointer of its own beside its watch. Every watch of a token
  // is taken the one way or the other.
  inline CSXAliveWatch WatchNaming(void* owner) const;
  // Every watch taken so far answers false from now on; later watches see a new life.
  void Kill() {
    if (Life* life = std::exchange(m_pLife, nullptr)) {
      life->alive.store(false, std::memory_order_release);
      life->Release();
    }
  }

 private:
  friend class CSXAliveWatch;
  // Shared by the token and its watches (one count each); the last of them frees it. Small on
  // purpose: object references carry a watch each.
  struct Life {
    std::atomic<uint32_t> holders{1};
    std::atomic<bool> alive{true};
    bool naming = false;  // a NamingLife
    void Acquire() { holders.fetch_add(1, std::memory_order_relaxed); }
    // Out of line: the compiler cannot follow the count and would warn of a use after free.
    void Release();
    // From the small pools (8 bytes, 16 with an owner): a large document holds one per object.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
  };
  struct NamingLife : Life {
    void* owner = nullptr;
  };
  mutable Life* m_pLife = nullptr;
};

class CSXAliveWatch {
 public:
  // Watches nothing: never alive.
  CSXAliveWatch() = default;
  ~CSXAliveWatch() { Reset(); }
  CSXAliveWatch(const CSXAliveWatch& other) noexcept : m_pLife(other.m_pLife) {
    if (m_pLife) m_pLife->Acquire();
  }
  CSXAliveWatch(CSXAliveWatch&& other) noexcept : m_pLife(std::exchange(other.m_pLife, nullptr)) {}
  CSXAliveWatch& operator=(const CSXAliveWatch& other) noexcept {
    if (other.m_pLife) other.m_pLife->Acquire();
    Reset();
    m_pLife = other.m_pLife;
    return *this;
  }
  CSXAliveWatch& operator=(CSXAliveWatch&& other) noexcept {
    if (this != &other) {
      Reset();
      m_pLife = std::exchange(other.m_pLife, nullptr);
    }
    return *this;
  }

  bool IsAlive() const { return m_pLife && m_pLife->alive.load(std::memory_order_acquire); }
  // The owner named by the token this watches (CSXAliveToken::WatchNaming), whether it is still
  // alive or not; null for a watch of nothing or of a token that names none.
  void* GetOwner() const {
    return m_pLife && m_pLife->naming ? static_cast<CSXAliveToken::NamingLife*>(m_pLife)->owner
                                      : nullptr;
  }
  // Two watches of the same token's life.
  bool SameLife(const CSXAliveWatch& other) const { return m_pLife == other.m_pLife; }
  void Reset() {
    if (CSXAliveToken::Life* life = std::exchange(m_pLife, nullptr)) life->Release();
  }

 private:
  friend class CSXAliveToken;
  explicit CSXAliveWatch(CSXAliveToken::Life* life) : m_pLife(life) { m_pLife->Acquire(); }
  CSXAliveToken::Life* m_pLife = nullptr;
};

inline CSXAliveWatch CSXAliveToken::Watch() const {
  if (!m_pLife) m_pLife = new Life();
  return CSXAliveWatch(m_pLife);
}

inline CSXAliveWatch CSXAliveToken::WatchNaming(void* owner) const {
  if (!m_pLife) {
    auto* life = new NamingLife();
    life->naming = true;
    life->owner = owner;
    m_pLife = life;
  }
  return CSXAliveWatch(m_pLife);
}
