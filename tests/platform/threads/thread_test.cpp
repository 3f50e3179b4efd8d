// Threads, synchronized calls onto the GUI thread (the test's main thread),
// events and message queues. Time bounds are generous: they catch a hang or
// a missed wake-up, not a slow machine.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/exception.h"
#include "platform/threads/thread.h"

namespace animgraph {
namespace {

using Clock = std::chrono::steady_clock;

// Truncates to whole milliseconds, so 50.9 ms counts as 50. The steady clock keeps a change of the
// system time out of the result.
std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A thread whose body is a function; created suspended. Like every thread
// class that does not free itself, it waits for its body before its own
// members go.
class BodyThread : public TThread {
 public:
  // The base is constructed before FBody, so a thread that started at once could reach Execute
  // while the function does not exist yet. Passing true to TThread holds it back until Resume.
  explicit BodyThread(std::function<void(BodyThread&)> body, std::atomic<bool>* destroyed = nullptr)
      : TThread(true), FBody(std::move(body)), FDestroyed(destroyed) {}
  // The wait has to happen here and not in the base destructor: Execute calls FBody, a member of
  // this class that is gone by the time the base destructor runs.
  ~BodyThread() override {
    if (!FreeOnTerminate) {
      // Terminate comes before Resume, so a body that polls Terminated() finds the request already
      // set when a still suspended thread is let go.
      Terminate();
      if (Suspended()) Resume();
      // Most tests have waited for the thread themselves by now, so WaitFor must also return for a
      // thread that has already been waited for.
      WaitFor();
    }
    // Set last, after the wait. The flag belongs to the creator and has to outlive the thread
    // object.
    if (FDestroyed != nullptr) FDestroyed->store(true);
  }

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(BodyThread&)> FBody;
  std::atomic<bool>* FDestroyed;
};

// Empties the calling thread's queue without dispatching anything. A message left by an earlier
// test would otherwise cut short a CheckSynchronize wait or turn up in a later PeekMessage.
void DrainMessages() {
  TMsg message;
  while (PeekMessage(message)) {
  }
}

TEST(ThreadSync, RunsOnTheGuiThreadWhileTheCallerWaits) {
  ASSERT_TRUE(IsGuiThread());
  std::atomic<bool> callerReturned{false};
  bool ranOnGui = false;
  bool callerWasWaiting = false;
  // callerReturned is atomic because the worker writes it and the GUI thread may read it. The
  // other two flags are written in the synchronized call, on the same thread that checks them
  // later.
  BodyThread thread([&](BodyThread&) {
    TThread::Synchronize([&] {
      ranOnGui = IsGuiThread();
      callerWasWaiting = !callerReturned.load();
    });
    callerReturned = true;
  });
  thread.Resume();
  // The GUI thread must run the worker's call while it waits here. If it merely blocked, each
  // thread would wait for the other for good.
  thread.WaitFor();
  EXPECT_TRUE(ranOnGui);
  EXPECT_TRUE(callerWasWaiting);
  EXPECT_TRUE(callerReturned);

  bool direct = false;
  TThread::Synchronize([&] { direct = true; });
  EXPECT_TRUE(direct) << "on the GUI thread the call runs at once";
}

TEST(ThreadSync, CarriesTheExceptionObjectBackToTheCaller) {
  const void* thrown = nullptr;
  const void* caught = nullptr;
  std::string message;
  BodyThread thread([&](BodyThread&) {
    try {
      TThread::Synchronize([&] {
        try {
          throw EReadError("stream ended in a frame");
        } catch (const EReadError& e) {
          // Takes the address while the exception is in flight on the GUI thread; the bare throw
          // then passes on the same object.
          thrown = &e;
          throw;
        }
      });
    } catch (const EStreamError& e) {
      // Caught as the base class by reference, so the dynamic_cast succeeds only if the derived
      // object came across whole.
      caught = &e;
      message = e.Message();
      EXPECT_NE(dynamic_cast<const EReadError*>(&e), nullptr);
    }
  });
  thread.Resume();
  thread.WaitFor();
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(caught, thrown) << "the very object, not a copy or a slice";
  EXPECT_EQ(message, "stream ended in a frame");
}

// Several threads calling over and over while the GUI thread waits for them:
// every call runs, on one thread (the counter is unguarded on purpose, for
// ThreadSanitizer), and nobody deadlocks, including on OnTerminate.
TEST(ThreadSync, GuiWaitingForThreadsThatSynchronizeOftenDoesNotDeadlock) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 300;
  int counted = 0;
  int terminated = 0;
  std::vector<std::unique_ptr<BodyThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<BodyThread>([&](BodyThread&) {
      for (int i = 0; i < kCalls; ++i) TThread::Synchronize([&] { ++counted; });
    }));
    // Set before Resume, since a running thread could finish before the handler is in place.
    threads.back()->OnTerminate = [&](TObject*) { ++terminated; };
  }
  const auto start = Clock::now();
  for (auto& thread : threads) thread->Resume();
  // The threads are waited for in order but run in no fixed order, so others may be asking for
  // calls during the first wait. However they interleave, 4 * 300 = 1200 calls must be counted.
  for (auto& thread : threads) thread->WaitFor();
  EXPECT_EQ(counted, kThreads * kCalls);
  EXPECT_EQ(terminated, kThreads) << "WaitFor returns after OnTerminate";
  EXPECT_LT(MsSince(start), 20000);
}

TEST(ThreadSync, DestroyingARunningThreadStopsItAndServesItsCalls) {
  int calls = 0;
  auto thread = std::make_unique<BodyThread>([&](BodyThread& self) {
    while (!self.Terminated()) TThread::Synchronize([&] { ++calls; });
  });
  thread->Resume();
  while (calls < 10) ASSERT_TRUE(CheckSynchronize(10000));
  // The destructor runs on the GUI thread while the worker may be inside Synchronize, waiting for
  // this very thread. WaitFor has to run that call so the body can get back to its Terminated()
  // check. The count may pass 10 on the way, hence the lower bound below.
  thread.reset();
  EXPECT_GE(calls, 10);
}

TEST(ThreadSync, CheckSynchronizeWakesWhenACallOrAMessageArrives) {
  DrainMessages();
  EXPECT_FALSE(CheckSynchronize(0));

  auto start = Clock::now();
  EXPECT_FALSE(CheckSynchronize(60));
  // The bound sits 10 ms under the timeout to leave room for rounding.
  EXPECT_GE(MsSince(start), 50) << "with nothing arriving it waits out its time";

  bool ran = false;
  std::thread caller([&] {
    // Gives the GUI thread time to enter its wait, so that the arriving call has to wake it.
    Sleep(30);
    TThread::Synchronize([&] { ran = true; });
  });
  start = Clock::now();
  EXPECT_TRUE(CheckSynchronize(30000));
  // A wake-up that was missed and ended only by the 30000 ms timeout would break this bound.
  EXPECT_LT(MsSince(start), 10000);
  EXPECT_TRUE(ran);
  caller.join();

  // Taken here because CurrentThreadId inside the poster would name the poster itself.
  const TThreadId gui = CurrentThreadId();
  std::thread poster([gui] {
    Sleep(30);
    TMsg message;
    message.Message = WM_USER + 1;
    PostThreadMessage(gui, std::move(message));
  });
  start = Clock::now();
  // The message ends the wait but stays in the queue, where the PeekMessage below finds it.
  EXPECT_FALSE(CheckSynchronize(30000)) << "woken, but no call ran";
  EXPECT_LT(MsSince(start), 10000);
  poster.join();
  TMsg message;
  ASSERT_TRUE(PeekMessage(message));
  EXPECT_EQ(message.Message, WM_USER + 1);
}

// Callers whose calls wait long for a GUI thread that is busy elsewhere
// sleep, each woken once its own call has run, and the wait costs them next
// to no processor time.
TEST(ThreadSync, CallersSleepUntilTheirCallsHaveRun) {
  constexpr int kThreads = 3;
  constexpr int kCalls = 10;
  // One slot for each caller. The increments run on the GUI thread, as do the reads in the serving
  // loop, so the slots need no lock.
  std::vector<int> calls(kThreads, 0);
  std::atomic<std::int64_t> cpuNs{0};
  // This clock counts the processor time of the thread that reads it, so both readings must be
  // taken inside the body.
  auto threadCpuNs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
  };
  std::vector<std::unique_ptr<BodyThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes and is gone when the body runs.
    threads.push_back(std::make_unique<BodyThread>([&, t](BodyThread&) {
      const std::int64_t start = threadCpuNs();
      for (int i = 0; i < kCalls; ++i) TThread::Synchronize([&calls, t] { ++calls[t]; });
      cpuNs += threadCpuNs() - start;
    }));
  }
  for (auto& thread : threads) thread->Resume();
  const auto start = Clock::now();
  int served = 0;
  // A caller has at most one call pending, so its 10 calls take at least 10 turns of 10 ms. That
  // is some 100 ms of waiting per caller against a limit of 20 ms of processor time for all three
  // together. The 20 s limit ends the loop if calls stop being served.
  while (served < kThreads * kCalls && MsSince(start) < 20000) {
    Sleep(10);  // busy elsewhere: the callers are asleep by now
    CheckSynchronize(0);
    served = calls[0] + calls[1] + calls[2];
  }
  for (auto& thread : threads) thread->WaitFor();
  EXPECT_EQ(calls, std::vector<int>(kThreads, kCalls));
  // Each caller waited 10 ms or more for every call; spinning through those
  // waits would cost as much processor time.
  EXPECT_LT(cpuNs.load(), std::int64_t{20} * 1000000) << "CPU time of the callers, ns";
}

TEST(ThreadSync, CheckSynchronizeOffTheGuiThreadAnswersAtOnce) {
  // Starts as true, so the false checked below must come from the call. The join makes both plain
  // variables readable here.
  bool answer = true;
  std::int64_t spent = -1;
  std::thread other([&] {
    const auto start = Clock::now();
    answer = CheckSynchronize(30000);
    spent = MsSince(start);
  });
  other.join();
  EXPECT_FALSE(answer);
  EXPECT_LT(spent, 10000);
}

TEST(ThreadSync, SetGuiThreadMovesTheDoor) {
  const TThreadId main = CurrentThreadId();
  std::thread other([&] {
    SetGuiThread();
    EXPECT_TRUE(IsGuiThread());
  });
  other.join();
  EXPECT_FALSE(IsGuiThread());
  EXPECT_FALSE(CheckSynchronize(0));
  // The GUI role belongs to the whole process, so it must return to the main thread or the later
  // tests would run without it.
  SetGuiThread();
  EXPECT_TRUE(IsGuiThread());
  EXPECT_EQ(GuiThreadId(), main);
}

TEST(Thread, SuspendedThreadRunsNothingUntilResumed) {
  std::atomic<bool> ran{false};
  BodyThread thread([&](BodyThread&) { ran = true; });
  EXPECT_TRUE(thread.Suspended());
  // Time enough for a thread that started by mistake to set the flag.
  Sleep(50);
  EXPECT_FALSE(ran);
  thread.Resume();
  EXPECT_FALSE(thread.Suspended());
  thread.WaitFor();
  EXPECT_TRUE(ran);
}

TEST(Thread, FreeOnTerminateRunsOnTerminateOnTheGuiThreadThenFreesItself) {
  std::atomic<bool> destroyed{false};
  bool terminateOnGui = false;
  bool aliveInTerminate = false;
  // Allocated with new because the thread deletes itself. After Resume the pointer may dangle at
  // any moment, so the test watches the flag instead of the object.
  auto* thread = new BodyThread([](BodyThread&) {}, &destroyed);
  thread->FreeOnTerminate = true;
  thread->OnTerminate = [&](TObject* sender) {
    terminateOnGui = IsGuiThread() && sender == thread;
    aliveInTerminate = !destroyed.load();
  };
  thread->Resume();
  // No one calls WaitFor here, so the loop must serve synchronized calls itself for OnTerminate to
  // run on this thread.
  const auto start = Clock::now();
  while (!destroyed && MsSince(start) < 20000) CheckSynchronize(100);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(terminateOnGui);
  EXPECT_TRUE(aliveInTerminate);
}

TEST(Thread, ExceptionEscapingTheBodyEndsTheThreadInOrder) {
  bool terminated = false;
  // An exception leaving the function of a plain std::thread would end the process; here the
  // thread must catch it and still run OnTerminate.
  BodyThread thread([](BodyThread&) { throw EAbort("stop"); });
  thread.OnTerminate = [&](TObject*) { terminated = true; };
  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(terminated);
}

TEST(Thread, WaitForOffTheGuiThread) {
  std::atomic<bool> ran{false};
  BodyThread worker([&](BodyThread&) {
    Sleep(20);
    ran = true;
  });
  // The main thread blocks in join and serves no calls. That works because the worker has no
  // OnTerminate handler and synchronizes nothing.
  std::thread waiter([&] {
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(ran);
  });
  waiter.join();
}

// Lowering a priority needs no privileges, so this one must take effect.
TEST(Thread, PriorityReachesTheOsThread) {
  int nice = 0;
  BodyThread thread([&](BodyThread&) {
    // On Linux a nice value belongs to a thread, and getpriority accepts a thread id here. The
    // body asks for itself, as the id is that of the calling thread.
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  });
  thread.SetPriority(tpIdle);
  EXPECT_EQ(thread.Priority(), tpIdle);
  thread.Resume();
  thread.WaitFor();
  EXPECT_EQ(nice, 19);
}

TEST(ThreadEvent, ResetAndTimeout) {
  struct Case {
    bool manualReset;
    bool initialState;
    TWaitResult first;
    TWaitResult second;
  };
  const Case cases[] = {
      {false, true, wrSignaled, wrTimeout},  // auto-reset clears on the wait
      {true, true, wrSignaled, wrSignaled},  // manual reset stays set
      {false, false, wrTimeout, wrTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initialState);
    TEvent event(c.manualReset, c.initialState);
    EXPECT_EQ(event.WaitFor(0), c.first);
    EXPECT_EQ(event.WaitFor(0), c.second);
    event.Set();
    event.ResetEvent();
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
  }

  TEvent event;
  const auto start = Clock::now();
  EXPECT_EQ(event.WaitFor(60), wrTimeout);
  EXPECT_GE(MsSince(start), 50);
  event.Set();
  // Turned into nanoseconds and added to the current time, 2^62 ms would exceed 64 bits. The event
  // is already set, so a correct wait returns at once.
  EXPECT_EQ(event.WaitFor(std::int64_t{1} << 62), wrSignaled) << "a huge timeout is no overflow";
}

TEST(ThreadEvent, UnlimitedWaitWakesOnSet) {
  TEvent event;
  std::thread setter([&] {
    Sleep(30);
    event.Set();
  });
  EXPECT_EQ(event.WaitFor(-1), wrSignaled);
  setter.join();
}

TEST(ThreadMessages, QueueIsFifoAndHoldsTheQuitCode) {
  DrainMessages();
  int dispatched = 0;
  for (int i = 1; i <= 3; ++i) {
    TMsg message;
    message.Message = WM_USER;
    message.WParam = i;
    // Each handler appends its digit: 0, 1, 12, 123. Any other order or a repeated dispatch gives
    // another number.
    message.Handler = [&dispatched, i] { dispatched = dispatched * 10 + i; };
    PostThreadMessage(CurrentThreadId(), std::move(message));
  }
  PostQuitMessage(7);
  TMsg message;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.WParam, i);
    TranslateMessage(message);
    DispatchMessage(message);
  }
  EXPECT_EQ(dispatched, 123);
  ASSERT_TRUE(PeekMessage(message));
  EXPECT_EQ(message.Message, WM_QUIT);
  EXPECT_EQ(message.WParam, 7);
  // The same variable held the third handler before this PeekMessage, which must replace it.
  // Otherwise the dispatch below would run that handler again.
  EXPECT_FALSE(message.Handler);
  DispatchMessage(message);  // no handler: nothing
  EXPECT_FALSE(PeekMessage(message));
}

TEST(ThreadMessages, EachThreadSeesOnlyItsOwnQueue) {
  DrainMessages();
  TEvent posted;
  std::uint32_t seen = 0;
  std::thread other([&] {
    TMsg message;
    // Holds the single peek back until the message is posted; without it the thread could look too
    // early and find nothing.
    posted.WaitFor(-1);
    if (PeekMessage(message)) seen = message.Message;
  });
  TMsg message;
  message.Message = WM_USER + 2;
  // The thread may not have touched its queue yet, so posting must work for a thread that has only
  // just started.
  PostThreadMessage(other.get_id(), std::move(message));
  PostQuitMessage(1);  // to this thread only
  posted.Set();
  other.join();
  EXPECT_EQ(seen, WM_USER + 2);
  ASSERT_TRUE(PeekMessage(message));
  EXPECT_EQ(message.Message, WM_QUIT);
  EXPECT_FALSE(PeekMessage(message));
}

TEST(ThreadClock, TimeGetTimeAdvancesWithSleep) {
  const std::uint32_t before = TimeGetTime();
  Sleep(20);
  YieldThread();
  // Unsigned subtraction stays right across the wrap: from 0xFFFFFFF0 to 5 gives 21.
  const std::uint32_t spent = TimeGetTime() - before;  // wraps like the counter
  EXPECT_GE(spent, 19u);
  EXPECT_LT(spent, 20000u);
}

}  // namespace
}  // namespace animgraph
