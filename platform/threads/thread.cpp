// Threads, the synchronized calls that carry work to the GUI thread, events,
// the clock and the per-thread message queues.
//
// All cross-thread state lives in three process-wide objects, each behind its
// own mutex: the queue of synchronized calls (which the GUI thread sleeps
// on), the message queues, and the kernel ids used to apply priorities.

#include "platform/threads/thread.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <unordered_map>
#include <utility>

namespace animgraph {
namespace {

// ---- the GUI thread ----

// Namespace scope on purpose: dynamic initialisation runs on the thread that
// starts the process, before main. A function-local static would capture
// whichever thread asked first, perhaps a painter.
std::atomic<std::thread::id> gGuiThread{std::this_thread::get_id()};

// ---- synchronized calls ----

// A caller's call, on the caller's stack. The caller sleeps on `state`
// itself (a futex): the GUI thread wakes exactly that caller, and only when
// it went to sleep.
struct PendingCall {
  explicit PendingCall(const std::function<void()>& m) : method(m) {}
  const std::function<void()>& method;
  std::exception_ptr error;
  std::atomic<int> state{0};    // kQueued, kCallerAsleep, kDone
  PendingCall* next = nullptr;  // the queue's link, under its lock
  // When and on which processor it was queued, for the GUI thread's spins.
  std::int64_t queuedNs = 0;
  int cpu = -1;
};
constexpr int kQueued = 0;
constexpr int kCallerAsleep = 1;
constexpr int kDone = 2;

// The one door to the GUI thread. The GUI thread sleeps on `arrived`; callers
// sleep on their own call until it has run. `wakeups` counts the other
// reasons to wake the GUI thread (a message posted to it, a thread ending),
// so that a waiter can tell a wake-up from a spurious return.
//
// A call moves few cache lines between the caller's processor and the GUI
// thread's: the lock, the queue of calls (linked through the calls, on the
// callers' stacks) and what a caller reads of the GUI thread share one line;
// what only the GUI thread uses has a line of its own.
struct SyncQueue {
  alignas(64) std::mutex lock;
  // The oldest and newest call, under the lock; `head` is also read without
  // it, as a hint that calls wait.
  std::atomic<PendingCall*> head{nullptr};
  PendingCall* tail = nullptr;
  // The GUI thread is serving calls or spinning for one, so a call queued
  // now is likely to run within a spin: only then does its caller spin.
  std::atomic<bool> guiAwake{false};
  // The processor the GUI thread last ran on.
  std::atomic<int> guiCpu{-1};

  alignas(64) std::condition_variable arrived;
  std::uint64_t wakeups = 0;

  // GUI thread only. When it last finished serving a call, how long after
  // that the next call was queued (steady clock, ns), and the processor of
  // the last caller: it spins for a call only while calls follow each other
  // that closely, as from a painter playing flat out. A call coming later
  // finds the GUI thread asleep.
  alignas(64) std::atomic<std::int64_t> servedNs{0};
  std::atomic<std::int64_t> callGapNs{std::numeric_limits<std::int64_t>::max()};
  std::atomic<int> callerCpu{-1};
};

void FutexWait(std::atomic<int>& word, int expected) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex is a plain int");
  (void)syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<int>& word) {
  (void)syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Longer than the other side's work on a frame played flat out (rendering
// a frame of a few hundred pixels square), short against a frame delay.
constexpr auto kSpinWindow = std::chrono::microseconds(200);
constexpr std::int64_t kSpinWindowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(kSpinWindow).count();
constexpr int kLongestSpinBackoff = 64;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A caller's record of how its recent spins went. After a spin that came
// to nothing the next few waits go straight to sleep, twice as many each
// time up to kLongestSpinBackoff: a caller whose calls take long to run
// (a large frame painted) costs a spin now and then.
struct SpinRecord {
  int skip = 0;
  int backoff = 1;
};

// Whether the process may run on one processor only (as its affinity was
// when first asked): there the other side cannot run while this one spins,
// so a spin gives the processor away instead.
bool OnOneProcessor() {
  static const bool one = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
  }();
  return one;
}

// Whether the other side last ran on the processor this thread runs on:
// the scheduler likes to put a woken thread beside its waker, and there a
// spin only keeps the other side from running.
bool BesideMe(const std::atomic<int>& otherCpu) {
  const int cpu = sched_getcpu();
  return cpu >= 0 && cpu == otherCpu.load(std::memory_order_relaxed);
}

// Looks for ready() for up to kSpinWindow, without a system call while the
// other side runs on another processor; beside this one it gives the
// processor away instead. Answers ready().
template <class Ready>
bool Spin(Ready ready, const std::atomic<int>& otherCpu) {
  const bool one = OnOneProcessor();
  bool yield = one || BesideMe(otherCpu);
  const auto until = std::chrono::steady_clock::now() + kSpinWindow;
  for (int i = 1;; ++i) {
    if (ready()) return true;
    if (yield) {
      std::this_thread::yield();
    } else {
      CpuRelax();
    }
    if (yield || (i & 63) == 0) {
      if (std::chrono::steady_clock::now() >= until) return ready();
      yield = one || BesideMe(otherCpu);
    }
  }
}

// Spin, unless the record says to skip this one; the record learns from it.
template <class Ready>
bool SpinFor(SpinRecord& record, Ready ready, const std::atomic<int>& otherCpu) {
  if (record.skip > 0) {
    --record.skip;
    return ready();
  }
  if (Spin(ready, otherCpu)) {
    record.backoff = 1;
    return true;
  }
  record.backoff = std::min(record.backoff * 2, kLongestSpinBackoff);
  record.skip = record.backoff;
  return false;
}

thread_local SpinRecord tCallerSpins;

// The queue's lock is held for a push or a pop only. Where the other side
// can run meanwhile, a taker that finds it held tries again for a moment
// before it sleeps: a plain mutex would put it to sleep at once, and its
// wake-up would cost more than the hold.
void Acquire(std::unique_lock<std::mutex>& hold) {
  if (!OnOneProcessor()) {
    for (int i = 0; i < 64; ++i) {
      if (hold.try_lock()) return;
      CpuRelax();
    }
  }
  hold.lock();
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Never destroyed: a thread that frees itself may still pass through here
// while the process runs its exit handlers.
SyncQueue& Sync() {
  static SyncQueue* const queue = new SyncQueue;
  return *queue;
}

std::atomic<TWakeHook> gWakeHook{nullptr};

void CallWakeHook() {
  if (TWakeHook hook = gWakeHook.load(std::memory_order_acquire)) hook();
}

void WakeGuiThread() {
  SyncQueue& q = Sync();
  {
    std::lock_guard<std::mutex> hold(q.lock);
    ++q.wakeups;
    q.arrived.notify_all();
  }
  CallWakeHook();
}

// Runs the pending calls in order, each without the lock held (a call may
// synchronize, post or wait itself). Answers whether any ran.
bool RunPendingCalls(SyncQueue& q, std::unique_lock<std::mutex>& hold) {
  bool ran = false;
  while (PendingCall* call = q.head.load(std::memory_order_relaxed)) {
    q.head.store(call->next, std::memory_order_relaxed);
    if (call->next == nullptr) q.tail = nullptr;
    hold.unlock();
    q.callGapNs.store(call->queuedNs - q.servedNs.load(std::memory_order_relaxed), std::memory_order_relaxed);
    q.callerCpu.store(call->cpu, std::memory_order_relaxed);
    try {
      call->method();
    } catch (...) {
      call->error = std::current_exception();
    }
    q.servedNs.store(NowNs(), std::memory_order_relaxed);
    // The caller may return and destroy the call as soon as it sees kDone:
    // only the word's address is used after that, by the wake.
    if (call->state.exchange(kDone, std::memory_order_acq_rel) == kCallerAsleep) FutexWake(call->state);
    Acquire(hold);
    ran = true;
  }
  return ran;
}

// ---- message queues ----

struct MessageQueues {
  std::mutex lock;
  std::unordered_map<TThreadId, std::deque<TMsg>> queues;
};

MessageQueues& Messages() {
  static MessageQueues* const messages = new MessageQueues;  // see Sync()
  return *messages;
}

// Thread ids are reused once a thread has ended: its queue goes with it, or
// the next thread with the same id would read its messages.
void ForgetMessageQueue(TThreadId thread) {
  MessageQueues& m = Messages();
  std::lock_guard<std::mutex> hold(m.lock);
  m.queues.erase(thread);
}

// Forgets the queue of a thread that read its own queue when it ends, for
// threads that are not TThreads.
struct MessageQueueOwner {
  ~MessageQueueOwner() { ForgetMessageQueue(CurrentThreadId()); }
};

void OwnMessageQueue() { thread_local MessageQueueOwner owner; }

// ---- priorities ----

// Linux has a nice value per thread, set through its kernel id.
int NiceValue(TThreadPriority priority) {
  static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -15};
  return kNice[std::min<int>(priority, tpTimeCritical)];
}

// Kernel ids of the running TThreads; an entry lives exactly as long as
// its thread's body, so a priority never reaches a reused id.
struct KernelThreads {
  std::mutex lock;
  std::unordered_map<const TThread*, pid_t> ids;

  // Under the lock, so that the last priority stored is the last one applied.
  // Failures are ignored: raising a priority takes privileges most processes
  // lack, and a painter plays correctly at any priority.
  static void Apply(pid_t id, TThreadPriority priority) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(id), NiceValue(priority));
  }

  void Attach(const TThread* thread) {
    std::lock_guard<std::mutex> hold(lock);
    const pid_t id = static_cast<pid_t>(syscall(SYS_gettid));
    ids[thread] = id;
    if (thread->Priority() != tpNormal) Apply(id, thread->Priority());
  }

  void Detach(const TThread* thread) {
    std::lock_guard<std::mutex> hold(lock);
    ids.erase(thread);
  }

  void Update(const TThread* thread) {
    std::lock_guard<std::mutex> hold(lock);
    auto it = ids.find(thread);
    if (it != ids.end()) Apply(it->second, thread->Priority());
  }
};

KernelThreads& Kernel() {
  static KernelThreads* const kernel = new KernelThreads;  // see Sync()
  return *kernel;
}

// So that a deadline computed from a huge timeout does not overflow the clock.
constexpr std::int64_t kLongestWaitMs = std::int64_t{1} << 40;

}  // namespace

// ---- the GUI thread and synchronized calls ----

TThreadId CurrentThreadId() { return std::this_thread::get_id(); }
TThreadId GuiThreadId() { return gGuiThread.load(); }
bool IsGuiThread() { return CurrentThreadId() == GuiThreadId(); }
void SetGuiThread() { gGuiThread.store(CurrentThreadId()); }

void SetGuiWakeHook(TWakeHook hook) { gWakeHook.store(hook, std::memory_order_release); }

bool CheckSynchronize(int timeoutMs) {
  if (!IsGuiThread()) return false;
  SyncQueue& q = Sync();
  // Awake until this returns; a call served here may check for calls itself.
  struct TAwake {
    std::atomic<bool>& awake;
    const bool was;
    explicit TAwake(std::atomic<bool>& a) : awake(a), was(a.exchange(true, std::memory_order_relaxed)) {}
    ~TAwake() { awake.store(was, std::memory_order_relaxed); }
  } awake(q.guiAwake);
  if (const int cpu = sched_getcpu(); q.guiCpu.load(std::memory_order_relaxed) != cpu)
    q.guiCpu.store(cpu, std::memory_order_relaxed);  // the callers read it: written only when it moved
  if (timeoutMs > 0 && q.callGapNs.load(std::memory_order_relaxed) < kSpinWindowNs)
    Spin([&] { return q.head.load(std::memory_order_acquire) != nullptr; }, q.callerCpu);
  std::unique_lock<std::mutex> hold(q.lock, std::defer_lock);
  Acquire(hold);
  if (q.head.load(std::memory_order_relaxed) == nullptr && timeoutMs > 0) {
    const std::uint64_t seen = q.wakeups;
    q.guiAwake.store(false, std::memory_order_relaxed);
    q.arrived.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                       [&] { return q.head.load(std::memory_order_relaxed) != nullptr || q.wakeups != seen; });
    q.guiAwake.store(true, std::memory_order_relaxed);
  }
  return RunPendingCalls(q, hold);
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (IsGuiThread()) {
    method();
    return;
  }
  PendingCall call(method);
  SyncQueue& q = Sync();
  bool guiAwake;
  call.queuedNs = NowNs();
  call.cpu = sched_getcpu();
  {
    std::unique_lock<std::mutex> hold(q.lock, std::defer_lock);
    Acquire(hold);
    guiAwake = q.guiAwake.load(std::memory_order_relaxed);
    if (q.tail != nullptr) {
      q.tail->next = &call;
    } else {
      q.head.store(&call, std::memory_order_release);
    }
    q.tail = &call;
  }
  // Outside the lock, so that the woken GUI thread does not find it held.
  q.arrived.notify_all();
  CallWakeHook();
  // Sleeps until the GUI thread has run the call; it wakes this caller only
  // when the caller said it went to sleep.
  const auto done = [&] { return call.state.load(std::memory_order_acquire) == kDone; };
  if (!(guiAwake && SpinFor(tCallerSpins, done, q.guiCpu))) {
    int expected = kQueued;
    if (call.state.compare_exchange_strong(expected, kCallerAsleep, std::memory_order_acq_rel)) {
      const std::int64_t asleepNs = NowNs();
      while (call.state.load(std::memory_order_acquire) != kDone) FutexWait(call.state, kCallerAsleep);
      // Served within a spin: spinning pays again. One stall of the GUI
      // thread costs one wait asleep, not a run of them.
      if (NowNs() - asleepNs < kSpinWindowNs) tCallerSpins = SpinRecord{};
    }
  }
  if (call.error) std::rethrow_exception(call.error);
}

// ---- TThread ----

// A thread created running starts its OS thread here and now, and may enter
// Execute before a derived constructor is done: a class whose body needs its
// own members creates suspended and resumes. A suspended thread gets its OS
// thread at the first Resume; one never resumed never had one.
TThread::TThread(bool createSuspended) : FSuspended(createSuspended) {
  if (!createSuspended) Start();
}

void TThread::Start() {
  // Run takes this lock first, so it sees FThread assigned.
  std::lock_guard<std::mutex> hold(FStartLock);
  FStarted = true;
  FThread = std::thread(&TThread::Run, this);
}

// A thread that frees itself reaches here on its own thread, detached. One
// that frees itself but is never resumed is never deleted: whoever stops such
// a thread resumes it, so that it runs to its end and frees itself.
TThread::~TThread() {
  if (!FThread.joinable()) return;
  Terminate();
  if (Suspended()) Resume();
  WaitFor();
  FThread.join();
}

void TThread::Resume() {
  {
    std::lock_guard<std::mutex> hold(FStartLock);
    FSuspended.store(false);
    FStartSignal.notify_all();
    if (FStarted) return;
  }
  Start();
}

void TThread::SetPriority(TThreadPriority priority) {
  FPriority.store(priority);
  Kernel().Update(this);
}

void TThread::WaitFor() {
  if (IsGuiThread()) {
    // Serve synchronized calls meanwhile: the thread may be waiting in one,
    // at the latest for its OnTerminate. Run wakes this wait when it ends.
    SyncQueue& q = Sync();
    std::unique_lock<std::mutex> hold(q.lock);
    for (;;) {
      RunPendingCalls(q, hold);
      if (FFinished.load()) return;
      q.arrived.wait(hold, [&] { return q.head.load(std::memory_order_relaxed) != nullptr || FFinished.load(); });
    }
  }
  std::unique_lock<std::mutex> hold(FStartLock);
  FStartSignal.wait(hold, [this] { return FFinished.load(); });
}

void TThread::Run() {
  Kernel().Attach(this);
  {
    std::unique_lock<std::mutex> hold(FStartLock);
    FStartSignal.wait(hold, [this] { return !FSuspended.load(); });
  }
  try {
    Execute();
  } catch (...) {
    // Nobody could catch it here; the thread still ends in order.
  }
  const bool freeSelf = FreeOnTerminate;
  if (OnTerminate) {
    try {
      Synchronize([this] { OnTerminate(this); });
    } catch (...) {
    }
  }
  Kernel().Detach(this);
  ForgetMessageQueue(CurrentThreadId());
  if (freeSelf) {
    FThread.detach();
    delete this;  // no member from here on
  } else {
    // Finished only after OnTerminate: WaitFor and then join never wait for
    // a call that only the waiting GUI thread could serve.
    std::lock_guard<std::mutex> hold(FStartLock);
    FFinished.store(true);
    FStartSignal.notify_all();
  }
  WakeGuiThread();
}

// ---- TEvent ----

TEvent::TEvent(bool manualReset, bool initialState) : FManualReset(manualReset), FSignaled(initialState) {}

void TEvent::Set() {
  std::lock_guard<std::mutex> hold(FLock);
  FSignaled = true;
  FSignal.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> hold(FLock);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(std::int64_t timeoutMs) {
  std::unique_lock<std::mutex> hold(FLock);
  auto signaled = [this] { return FSignaled; };
  if (timeoutMs < 0) {
    FSignal.wait(hold, signaled);
  } else if (!FSignal.wait_for(hold, std::chrono::milliseconds(std::min(timeoutMs, kLongestWaitMs)), signaled)) {
    return wrTimeout;
  }
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

// ---- clock ----

std::uint32_t TimeGetTime() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void YieldThread() { std::this_thread::yield(); }

// ---- message queues ----

void PostThreadMessage(TThreadId thread, TMsg message) {
  {
    MessageQueues& m = Messages();
    std::lock_guard<std::mutex> hold(m.lock);
    m.queues[thread].push_back(std::move(message));
  }
  if (thread == GuiThreadId()) WakeGuiThread();
}

void PostQuitMessage(int exitCode) {
  OwnMessageQueue();
  TMsg quit;
  quit.Message = WM_QUIT;
  quit.WParam = exitCode;
  PostThreadMessage(CurrentThreadId(), std::move(quit));
}

bool PeekMessage(TMsg& message) {
  OwnMessageQueue();
  MessageQueues& m = Messages();
  std::lock_guard<std::mutex> hold(m.lock);
  auto it = m.queues.find(CurrentThreadId());
  if (it == m.queues.end() || it->second.empty()) return false;
  message = std::move(it->second.front());
  it->second.pop_front();
  return true;
}

void TranslateMessage(const TMsg&) {}

void DispatchMessage(const TMsg& message) {
  if (message.Handler) message.Handler();
}

}  // namespace animgraph
