#pragma once

// Threads for the painters, and the one door from them to the GUI thread:
// Synchronize. The GUI thread serves synchronized calls from its message
// loop and from CheckSynchronize; while it waits for a painter it keeps
// serving them, or the two would wait for each other.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/notify_event.h"
#include "platform/base/object.h"
#include "platform/threads/thread_priority.h"

namespace animgraph {

// The GUI thread: the thread that started the process, unless another one
// declared itself with SetGuiThread.
bool IsGuiThread();
void SetGuiThread();

// Runs every pending synchronized call on the GUI thread, in order. When none
// is pending it waits up to timeoutMs for one (or for a message posted to
// the GUI thread) to arrive; it wakes at once when one does. Answers whether
// any call ran. Off the GUI thread it does nothing and answers false.
bool CheckSynchronize(int timeoutMs = 0);

// Called, on the calling thread, whenever something is queued for the GUI
// thread (a synchronized call, a posted message, a thread's end), so that a
// loop sleeping elsewhere than in CheckSynchronize (a window system's event
// wait) wakes. It must be quick and thread-safe; null removes it.
using TWakeHook = void (*)();
void SetGuiWakeHook(TWakeHook hook);

// A thread object. Created suspended or running; Execute is the body.
// With FreeOnTerminate the object deletes itself after its body has ended and
// its OnTerminate has run (on the GUI thread, as a synchronized call).
class TThread : public TObject {
 public:
  explicit TThread(bool createSuspended);
  // For a thread that does not free itself: Terminate, start it if still
  // suspended, and wait for it (serving synchronized calls on the GUI thread).
  ~TThread() override;
  const char* ClassName() const override { return "TThread"; }

  // Starts a suspended thread; nothing otherwise.
  void Resume();
  bool Suspended() const { return FSuspended.load(); }
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  TThreadPriority Priority() const { return FPriority.load(); }
  void SetPriority(TThreadPriority priority);
  // Waits for the body to end; on the GUI thread synchronized calls are
  // served meanwhile. Not for a thread that frees itself.
  void WaitFor();

  // Set before Resume.
  bool FreeOnTerminate = false;
  TNotifyEvent OnTerminate;

  // Runs method on the GUI thread while this thread waits; an exception
  // raised there is carried back and raised here. On the GUI thread itself
  // the method is called directly.
  static void Synchronize(const std::function<void()>& method);

 protected:
  virtual void Execute() = 0;

 private:
  void Run();
  void Start();
  std::thread FThread;
  bool FStarted = false;  // under FStartLock
  std::atomic<bool> FSuspended;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<TThreadPriority> FPriority{tpNormal};
  std::mutex FStartLock;
  std::condition_variable FStartSignal;
};

enum TWaitResult { wrSignaled, wrTimeout };

// An event that a waiter can sleep on; auto-reset unless manualReset.
class TEvent {
 public:
  explicit TEvent(bool manualReset = false, bool initialState = false);
  void Set();
  void ResetEvent();
  // timeoutMs -1: no time limit.
  TWaitResult WaitFor(std::int64_t timeoutMs);

 private:
  std::mutex FLock;
  std::condition_variable FSignal;
  bool FManualReset;
  bool FSignaled;
};

// Milliseconds of a steady clock, 32 bits, wrapping.
std::uint32_t TimeGetTime();
void Sleep(std::uint32_t ms);
// Gives up the rest of the time slice.
void YieldThread();

// Each thread's message queue.
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_USER = 0x0400;
struct TMsg {
  std::uint32_t Message = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::function<void()> Handler;  // what DispatchMessage runs
};
using TThreadId = std::thread::id;
TThreadId CurrentThreadId();
TThreadId GuiThreadId();
// Posts to a thread's queue; a message posted to the GUI thread wakes its
// CheckSynchronize wait.
void PostThreadMessage(TThreadId thread, TMsg message);
// Posts WM_QUIT with the exit code (in WParam) to the calling thread.
void PostQuitMessage(int exitCode);
// Takes the next message of the calling thread's queue; false when empty.
bool PeekMessage(TMsg& message);
void TranslateMessage(const TMsg& message);
void DispatchMessage(const TMsg& message);

}  // namespace animgraph
