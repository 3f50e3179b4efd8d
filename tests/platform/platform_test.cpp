// The platform layer: streams, assignment errors, the thread-safe list.

#include <gtest/gtest.h>

#include <thread>

#include "platform/exception.h"
#include "platform/persistent.h"
#include "platform/stream.h"
#include "platform/thread_list.h"
#include "tests/support/cli_run.h"

namespace animgraph {
namespace {

// Checks the edges of the platform types that callers lean on: streams give short counts at their
// end, failures throw exceptions with a full message, and a list lock can be nested by its holder.
// Files are created in temporary directories, so the tests need no prepared data.
TEST(Platform, MemoryStreamReadsNothingPastItsEnd) {
  TMemoryStream s(std::vector<std::uint8_t>{1, 2, 3});
  std::uint8_t buf[8];
  EXPECT_EQ(s.Read(buf, 8), 3u);
  EXPECT_EQ(s.Read(buf, 8), 0u);
  s.SetPosition(10);
  EXPECT_EQ(s.BytesLeft(), 0);
  EXPECT_EQ(s.Read(buf, 1), 0u);
  // Going back 20 leads to before the start, so the position stops at 0.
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
  f.Seek(-2, soEnd);
  char buf[4] = {};
  EXPECT_EQ(f.Read(buf, 4), 2u);
  EXPECT_STREQ(buf, "ef");
  // At the end of the file Read returns a smaller count, whereas ReadBuffer must deliver
  // everything asked for and throws.
  EXPECT_THROW(f.ReadBuffer(buf, 1), EReadError);
}

// Adds nothing but a name, so an assignment finds no conversion, even between two objects of this
// same class.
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
  // Starts after both locks are released; with one still held, Add would wait for it and the join
  // would never return.
  std::thread other([&] { list.Add(&b); });
  other.join();
  EXPECT_EQ(list.Count(), 2u);
  list.Remove(&a);
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace animgraph
