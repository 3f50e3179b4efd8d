// Reading a command's input: a file, a pipe, a device or standard input ("-").
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli.h"
#include "gif/document.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace animgraph::cli {
namespace {

// A pipe or a device has no size to check first: it is read to its end, and
// refused once it passes this.
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;
constexpr std::size_t kReadChunk = std::size_t{1} << 16;

class TInputFd {
 public:
  explicit TInputFd(const std::string& fileName) {
    if (fileName == kStandardStream) {
      FFd = STDIN_FILENO;
      return;
    }
    FFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    FOwned = FFd >= 0;
  }
  ~TInputFd() {
    if (FOwned) ::close(FFd);
  }
  TInputFd(const TInputFd&) = delete;
  TInputFd& operator=(const TInputFd&) = delete;
  int Get() const { return FFd; }

 private:
  int FFd = -1;
  bool FOwned = false;
};

// The reason alone: every message is printed after the file's name.
[[noreturn]] void RaiseOpenError(int error) { throw EFOpenError(std::strerror(error)); }

[[noreturn]] void RaiseTooLarge() { throw EReadError("Input larger than 1 GiB"); }

}  // namespace

std::vector<std::uint8_t> ReadInput(const std::string& fileName) {
  TInputFd fd(fileName);
  if (fd.Get() < 0) RaiseOpenError(errno);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) RaiseOpenError(errno);
  if (S_ISDIR(st.st_mode)) RaiseOpenError(EISDIR);

  std::vector<std::uint8_t> bytes;
  if (S_ISREG(st.st_mode)) {
    if (static_cast<std::uint64_t>(st.st_size) > kMaxInputBytes) RaiseTooLarge();
    // One more byte than the size, so a file read whole needs no regrowth to see its end.
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  }
  // Read to the end whatever the size said: a pipe says 0, a growing file more.
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size())
      bytes.resize(std::min(std::max(bytes.capacity(), used + kReadChunk), kMaxInputBytes + 1));
    const ssize_t n = ::read(fd.Get(), bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError(std::strerror(errno));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > kMaxInputBytes) RaiseTooLarge();
  }
  bytes.resize(used);
  return bytes;
}

void LoadImageFrom(TAnimgraph& image, const std::string& fileName) {
  TMemoryStream stream(ReadInput(fileName));
  image.LoadFromStream(stream);
}

}  // namespace animgraph::cli
