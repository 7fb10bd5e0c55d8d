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
class CSXAliveIdWatch;

class CSXAliveToken {
 public:
  CSXAliveToken() = default;
  ~CSXAliveToken() { Kill(); }
  CSXAliveToken(const CSXAliveToken&) noexcept {}
  CSXAliveToken& operator=(const CSXAliveToken&) noexcept { return *this; }

  inline CSXAliveWatch Watch() const;
  // The same, for a token whose watches also name its owner (CSXAliveWatch::GetOwner), so that a
  // reference to the owner needs no pointer of its own beside its watch. Every watch of a token
  // is taken the one way or the other. The owner's id rides along (CSXAliveIdWatch): the first
  // naming watch gives it, and the owner gives the same one every time.
  inline CSXAliveWatch WatchNaming(void* owner, int32_t id = -1) const;
  inline CSXAliveIdWatch WatchNamingId(void* owner, int32_t id) const;
  // Whether a watch was taken since the token was made or last killed.
  bool HasLife() const { return m_pLife != nullptr; }
  // Asks for the shared record ahead of a watch taken soon (a load binds references by the
  // hundred thousand, each to an object and its record somewhere on the heap).
  void Prefetch() const {
    if (m_pLife) __builtin_prefetch(m_pLife, 1);
  }
  // Lets go of the shared record while the token alone holds it: no watch can tell, and the next
  // one makes it again. An owner watched only in passing (a delivery, a reference the load moved
  // elsewhere) so keeps no record beside it for as long as it lives.
  void DropUnwatched() const {
    if (m_pLife && (m_pLife->bits.load(std::memory_order_relaxed) & Life::kCount) == 1)
      std::exchange(m_pLife, nullptr)->Release();
  }
  // Every watch taken so far answers false from now on; later watches see a new life.
  void Kill() {
    if (Life* life = std::exchange(m_pLife, nullptr)) {
      life->bits.fetch_and(~Life::kAlive, std::memory_order_release);
      life->Release();
    }
  }

 private:
  friend class CSXAliveWatch;
  friend class CSXAliveIdWatch;
  // Shared by the token and its watches (one count each); the last of them frees it. Small on
  // purpose: object references carry a watch each. The count, the alive flag and whether it is
  // a NamingLife share one word.
  struct Life {
    static constexpr uint32_t kAlive = uint32_t{1} << 31;
    static constexpr uint32_t kNaming = uint32_t{1} << 30;
    static constexpr uint32_t kCount = kNaming - 1;
    explicit Life(uint32_t flags = 0) : bits(kAlive | flags | 1) {}
    std::atomic<uint32_t> bits;
    bool IsAlive() const { return (bits.load(std::memory_order_acquire) & kAlive) != 0; }
    bool IsNaming() const { return (bits.load(std::memory_order_relaxed) & kNaming) != 0; }
    void Acquire() { bits.fetch_add(1, std::memory_order_relaxed); }
    // Out of line: the compiler cannot follow the count and would warn of a use after free.
    void Release();
    // From the small pools (8 bytes, 16 with an owner): a large document holds one per object.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
  };
  // The owner's id rides along, so that a reference needs nothing beside its watch.
  struct NamingLife : Life {
    NamingLife(void* namedOwner, int32_t ownerId) : Life(kNaming), id(ownerId), owner(namedOwner) {}
    int32_t id;
    void* owner;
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

  bool IsAlive() const { return m_pLife && m_pLife->IsAlive(); }
  // The owner named by the token this watches (CSXAliveToken::WatchNaming), whether it is still
  // alive or not; null for a watch of nothing or of a token that names none.
  void* GetOwner() const {
    return m_pLife && m_pLife->IsNaming() ? static_cast<CSXAliveToken::NamingLife*>(m_pLife)->owner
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

inline CSXAliveWatch CSXAliveToken::WatchNaming(void* owner, int32_t id) const {
  if (!m_pLife) m_pLife = new NamingLife(owner, id);
  return CSXAliveWatch(m_pLife);
}

// A naming watch with its owner's id, or when it watches nothing an id alone: one word (the
// life's address, or the id above a set lowest bit). Object references are one each, and a
// large map holds tens of them per topic.
class CSXAliveIdWatch {
 public:
  // Watches nothing and names id -1.
  CSXAliveIdWatch() = default;
  // Watches nothing and names id.
  explicit CSXAliveIdWatch(int32_t id) : word_(IdWord(id)) {}
  ~CSXAliveIdWatch() { Reset(); }
  CSXAliveIdWatch(const CSXAliveIdWatch& other) noexcept : word_(other.word_) {
    if (Life* life = GetLife()) life->Acquire();
  }
  CSXAliveIdWatch(CSXAliveIdWatch&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  CSXAliveIdWatch& operator=(const CSXAliveIdWatch& other) noexcept {
    if (Life* life = other.GetLife()) life->Acquire();
    Reset();
    word_ = other.word_;
    return *this;
  }
  CSXAliveIdWatch& operator=(CSXAliveIdWatch&& other) noexcept {
    if (this != &other) {
      Reset();
      word_ = std::exchange(other.word_, 0);
    }
    return *this;
  }

  bool IsAlive() const {
    const Life* life = GetLife();
    return life && life->IsAlive();
  }
  // The owner, alive or not; null when it watches nothing.
  void* GetOwner() const {
    const Life* life = GetLife();
    return life ? life->owner : nullptr;
  }
  int32_t GetId() const {
    if ((word_ & 1) != 0) return static_cast<int32_t>(static_cast<uint32_t>(word_ >> 32));
    const Life* life = GetLife();
    return life ? life->id : -1;
  }
  // The same owner, or nothing and the same id.
  bool operator==(const CSXAliveIdWatch& other) const { return word_ == other.word_; }
  void Reset() {
    if (Life* life = GetLife()) life->Release();
    word_ = 0;
  }

 private:
  friend class CSXAliveToken;
  using Life = CSXAliveToken::NamingLife;
  static_assert(sizeof(uintptr_t) == 8 && alignof(Life) > 1, "an id fits beside the tag bit");
  explicit CSXAliveIdWatch(Life* life) : word_(reinterpret_cast<uintptr_t>(life)) {
    life->Acquire();
  }
  static uintptr_t IdWord(int32_t id) {
    return id == -1 ? 0 : (static_cast<uintptr_t>(static_cast<uint32_t>(id)) << 32) | 1;
  }
  Life* GetLife() const { return (word_ & 1) != 0 ? nullptr : reinterpret_cast<Life*>(word_); }
  uintptr_t word_ = 0;
};

inline CSXAliveIdWatch CSXAliveToken::WatchNamingId(void* owner, int32_t id) const {
  if (!m_pLife) m_pLife = new NamingLife(owner, id);
  // A token shared with a part that watches without naming (RTTIObject) may have been watched
  // first that way while its owner was being made or destroyed: the id alone then.
  if (!m_pLife->IsNaming()) return CSXAliveIdWatch(id);
  return CSXAliveIdWatch(static_cast<NamingLife*>(m_pLife));
}
