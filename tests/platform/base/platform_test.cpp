// The platform layer: streams, assignment errors, the thread-safe list.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/base/persistent.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"
#include "platform/threads/thread_list.h"
#include "tests/support/cli_run.h"

namespace animgraph {
namespace {

TEST(Platform, MemoryStreamReadsNothingPastItsEnd) {
  TMemoryStream s(std::vector<std::uint8_t>{1, 2, 3});
  std::uint8_t buf[8];
  // A read past the end is cut short, not refused: 8 bytes asked, 3 given. The next one starts at
  // the end and gives 0.
  EXPECT_EQ(s.Read(buf, 8), 3u);
  EXPECT_EQ(s.Read(buf, 8), 0u);
  // The position may lie past the end. BytesLeft then answers 0, not 3 - 10 = -7, and reads give
  // nothing.
  s.SetPosition(10);
  EXPECT_EQ(s.BytesLeft(), 0);
  EXPECT_EQ(s.Read(buf, 1), 0u);
  // 10 - 20 would be -10; the seek stops at the start instead.
  EXPECT_EQ(s.Seek(-20, soCurrent), 0);
  s.SetPosition(2);
  EXPECT_EQ(s.Read(buf, 8), 1u);
}

TEST(Platform, FileThatCannotBeOpenedNamesItselfAndTheReason) {
  try {
    TFileStream f("/nonexistent/dir/x.gif", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"/nonexistent/dir/x.gif\". No such file or directory");
  }
  test::TempDir dir;
  // Linux lets a directory be opened for reading, so a successful open alone does not prove that
  // the path is a file.
  EXPECT_THROW(TFileStream(dir.Path().string(), fmOpenRead), EFOpenError) << "a directory is no file";
}

TEST(Platform, FileStreamWritesAndReadsBack) {
  test::TempDir dir;
  const std::string path = (dir / "stream.bin").string();
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("abcdef", 6);
  }
  TFileStream f(path, fmOpenRead);
  EXPECT_EQ(f.Size(), 6);
  // Two before the end of six bytes is position 4, which leaves "ef". The zeroed buffer supplies
  // the terminator that EXPECT_STREQ needs after a read of two bytes.
  f.Seek(-2, soEnd);
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 4), 2u);
  EXPECT_STREQ(buf, "ef");
  // At the end of the file Read would answer 0, while ReadBuffer must deliver the full count or
  // raise.
  EXPECT_THROW(f.ReadBuffer(buf, 1), EReadError);
}

// /dev/full takes bytes into a stream's buffer and fails the flush: the
// failure shows only when the file is closed.
TEST(Platform, WritesThatTheFileRefusesRaiseAtClose) {
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(2, 2);
  const std::vector<std::uint8_t> small(100, 7);
  struct Case {
    const char* name;
    std::function<void()> save;
  };
  for (const Case& c : {Case{"memory stream", [&] { TMemoryStream(small).SaveToFile("/dev/full"); }},
                        Case{"png", [&] { SaveBitmapToPNGFile(picture, "/dev/full"); }}}) {
    try {
      c.save();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Stream write error") << c.name;
    }
  }
  // A failed save removes a file it created. Here the target is a device that was there before,
  // and a process with enough rights could really delete it.
  EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a file the save did not create stays";

  {
    TFileStream file("/dev/full", fmOpenWrite);
    file.WriteBuffer(small.data(), small.size());  // buffered: nothing fails yet
    // The failing Close still leaves the file closed, which is why the second Close is silent and
    // the later write is refused.
    EXPECT_THROW(file.Close(), EWriteError);
    file.Close();  // closed already: nothing more to report
    EXPECT_THROW(file.WriteBuffer(small.data(), 1), EWriteError) << "a closed file takes nothing";
  }
  {
    // Destructors are noexcept by default, so an exception leaving this one would end the whole
    // test program. Getting past the block is the check.
    TFileStream file("/dev/full", fmOpenWrite);
    file.WriteBuffer(small.data(), small.size());
  }  // the destructor closes without raising
}

// Runs body in a child process whose files cannot grow past limit bytes;
// answers the child's exit code.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  // The limit holds for a whole process, and an unprivileged one cannot raise its hard limit
  // again, so it is set in a child. Checks recorded there would be lost to the parent: body has to
  // report through its return value.
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit r{limit, limit};
    // _exit skips the exit handlers and the flush of stdio buffers copied from the parent, which
    // would otherwise print their contents twice.
    _exit(setrlimit(RLIMIT_FSIZE, &r) == 0 ? body() : 99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1 and a limit that could not be set gives 99. Neither can be
  // mistaken for the 0 or 1 of the save below.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Platform, FailedSaveRemovesOnlyTheFileItCreated) {
  namespace fs = std::filesystem;
  const std::string made = testing::TempDir() + "/platform_failed_save.bin";
  const std::string kept = testing::TempDir() + "/platform_failed_save_existing.bin";
  // A file left by an earlier run would count as one that existed before the save, and would
  // rightly survive it.
  fs::remove(made);
  std::ofstream(kept) << "old";
  // 100 bytes fail at the flush, 100000 already in the write.
  for (std::size_t size : {std::size_t{100}, std::size_t{100000}}) {
    for (const std::string& path : {made, kept}) {
      auto save = [&] {
        try {
          TMemoryStream(std::vector<std::uint8_t>(size, 1)).SaveToFile(path);
        } catch (const EWriteError&) {
          return 0;
        }
        return 1;
      };
      // 0 means that the save raised EWriteError, 1 that it claimed success. The child works on
      // the same file system, so the parent can look at what is left.
      EXPECT_EQ(WithFileSizeLimit(16, save), 0) << path << " " << size << ": the save reported no error";
    }
    EXPECT_FALSE(fs::exists(made)) << size;
    EXPECT_TRUE(fs::exists(kept)) << size;
  }
}

// Names itself but does not override Assign, so the base class version runs and raises the error.
class TThing : public TPersistent {
 public:
  const char* ClassName() const override { return "TThing"; }
};

TEST(Platform, AssignmentBetweenStrangersFails) {
  TThing a, b;
  try {
    a.Assign(&b);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TThing to a TThing");
  }
  // A null source raises the same exception type instead of being dereferenced.
  EXPECT_THROW(a.Assign(nullptr), EConvertError);
}

TEST(Platform, ThreadListLockIsReentrantAndExclusive) {
  TThreadList<int> list;
  int a = 1, b = 2;
  {
    TThreadListLock<int> outer(list);
    TThreadListLock<int> inner(list);  // the holder may lock again
    inner.Items().push_back(&a);
  }
  // Both locks are released by now. If this thread still held one, join would wait for an Add that
  // is itself waiting for the lock.
  std::thread other([&] { list.Add(&b); });
  other.join();
  EXPECT_EQ(list.Count(), 2u);
  list.Remove(&a);
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace animgraph
