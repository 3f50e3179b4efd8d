#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli.h"
#include "gif/document.h"
#include "platform/stream.h"

namespace animgraph::cli {
namespace {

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

  // Answers an empty string on success, else the reason.
  std::string Commit(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(FFd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::strerror(errno);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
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
    if (::fchmod(FFd, mode) != 0 || ::fsync(FFd) != 0) return std::strerror(errno);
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

}  // namespace

bool WriteOutput(const std::string& outName, const std::vector<std::uint8_t>& bytes) {
  TempFile temp(outName);
  if (!temp.Opened()) {
    PrintError(outName, std::string("Cannot create temporary file: ") + std::strerror(errno));
    return false;
  }
  std::string failure = temp.Commit(bytes);
  if (!failure.empty()) {
    PrintError(outName, failure);
    return false;
  }
  return true;
}

int RunRecode(const std::string& inName, const std::string& outName, bool rle) {
  TAnimgraph image;
  image.OnParseWarning = [&inName](TObject*, int, const std::string& message) {
    PrintError(inName, "warning: " + message);
  };
  if (!LoadImage(image, inName)) return 1;

  image.EncodingKind = rle ? enRLE : enLZW;
  TMemoryStream encoded;
  try {
    image.SaveToStream(encoded);
  } catch (...) {
    PrintError(outName, CurrentExceptionMessage());
    return 1;
  }

  return WriteOutput(outName, encoded.Bytes()) ? 0 : 1;
}

}  // namespace animgraph::cli
