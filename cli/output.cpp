// Writing a command's output: a regular file is replaced whole, anything
// else that already stands under the name (a device, a FIFO, a terminal,
// standard output as "-") is written to as it is.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli.h"

namespace animgraph::cli {
namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path.
constexpr int kMaxLinkHops = 40;

// Answers an empty string on success, else the reason.
std::string WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// A temporary file beside the target, renamed over it only once it is
// complete: OUT is never left half written, and IN may be OUT.
class TempFile {
 public:
  explicit TempFile(const std::string& target) : FTarget(target), FName(target + ".XXXXXX") {
    FFd = ::mkstemp(FName.data());
  }
  ~TempFile() {
    if (FFd >= 0) ::close(FFd);
    if (!FCommitted && FFd != -1) ::unlink(FName.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Opened() const { return FFd >= 0; }

  // Answers an empty string on success, else the reason. sync: the bytes
  // reach the disk before the rename.
  std::string Commit(const std::vector<std::uint8_t>& bytes, bool sync) {
    if (std::string failure = WriteAll(FFd, bytes); !failure.empty()) return failure;
    // mkstemp makes the file private; give it the mode the target has, or
    // the one a newly created file would get.
    struct stat st;
    mode_t mode;
    if (::stat(FTarget.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(FFd, mode) != 0 || (sync && ::fsync(FFd) != 0)) return std::strerror(errno);
    int fd = FFd;
    FFd = -2;  // closed, but the file still needs removing on failure
    if (::close(fd) != 0) return std::strerror(errno);
    if (::rename(FName.c_str(), FTarget.c_str()) != 0) return std::strerror(errno);
    FCommitted = true;
    return {};
  }

 private:
  std::string FTarget;
  std::string FName;
  int FFd = -1;
  bool FCommitted = false;
};

// The name a chain of symbolic links ends at, which may not exist yet (a
// dangling link is written through, creating its target). Answers false
// with errno set when the chain does not end.
bool FollowLinks(std::string& name) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::error_code ec;
    const fs::path target = fs::read_symlink(name, ec);
    if (ec) {
      errno = ec.value();
      return false;
    }
    name = (target.is_absolute() ? target : fs::path(name).parent_path() / target).string();
  }
  errno = ELOOP;
  return false;
}

// Whether target is the file one of names names.
bool IsOneOf(const std::string& target, const std::vector<std::string>& names) {
  struct stat replaced;
  if (::stat(target.c_str(), &replaced) != 0) return false;
  for (const std::string& name : names) {
    struct stat input;
    if (::stat(name.c_str(), &input) == 0 && input.st_dev == replaced.st_dev && input.st_ino == replaced.st_ino)
      return true;
  }
  return false;
}

// Synced only where the file replaced is an input: any other output can be
// made again from its inputs, and a sync costs about 2 ms a file.
bool WriteReplacing(const std::string& outName, const std::string& target, const std::vector<std::uint8_t>& bytes,
                    const std::vector<std::string>& inputs) {
  const bool sync = IsOneOf(target, inputs);
  TempFile temp(target);
  if (!temp.Opened()) {
    PrintError(outName, std::string("Cannot create temporary file: ") + std::strerror(errno));
    return false;
  }
  if (std::string failure = temp.Commit(bytes, sync); !failure.empty()) {
    PrintError(outName, failure);
    return false;
  }
  return true;
}

bool WriteInPlace(const std::string& outName, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(outName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    PrintError(outName, std::strerror(errno));
    return false;
  }
  std::string failure = WriteAll(fd, bytes);
  if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  if (!failure.empty()) PrintError(outName, failure);
  return failure.empty();
}

bool WriteBytes(const std::string& outName, const std::vector<std::uint8_t>& bytes,
                const std::vector<std::string>& inputs) {
  if (outName == kStandardStream) {
    const std::string failure = WriteAll(STDOUT_FILENO, bytes);
    if (!failure.empty()) PrintError(outName, failure);
    return failure.empty();
  }
  // Only a regular file, or nothing, may be replaced by a rename: a device,
  // a FIFO or a terminal (or a link to one) is written as it stands.
  struct stat st;
  if (::stat(outName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      PrintError(outName, std::strerror(EISDIR));
      return false;
    }
    return WriteInPlace(outName, bytes);
  }
  // A link is kept, and the file it leads to replaced.
  std::string target = outName;
  if (!FollowLinks(target)) {
    PrintError(outName, std::strerror(errno));
    return false;
  }
  return WriteReplacing(outName, target, bytes, inputs);
}

}  // namespace

bool WriteOutput(const std::string& outName, const std::vector<std::uint8_t>& bytes,
                 const std::vector<std::string>& inputs) {
  const bool written = WriteBytes(outName, bytes, inputs);
  if (written) PrintNote(outName, "wrote " + std::to_string(bytes.size()) + " bytes");
  return written;
}

}  // namespace animgraph::cli
