/*
 * Implements byte streams over owned memory, borrowed bytes and C files. They share one rule for
 * positions, in ResolveSeek, and ReadBuffer and WriteBuffer turn short transfers by the virtual
 * Read and Write into exceptions. Saving to a file goes through WriteNewFile, which opens it, runs
 * the writer and then calls Close, because buffered write errors may surface only there.
 */
#include "platform/base/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/exception.h"

namespace animgraph {

namespace {

std::int64_t ResolveSeek(std::int64_t position, std::int64_t size, std::int64_t offset,
                         TSeekOrigin origin) {
  // With position 10 and size 100, offset -20 from soCurrent gives -10, clamped to 0; from soEnd
  // it gives 80. Offset 5 from soEnd gives 105, which is kept.
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
  std::int64_t target = base + offset;
  return target < 0 ? 0 : target;
}

std::size_t CopyOut(const std::uint8_t* data, std::size_t size, std::int64_t& position, void* buffer,
                    std::size_t count) {
  // This test must come first, as the unsigned subtraction below would wrap for a position past
  // the end. With size 10, position 8 and count 5, two bytes are copied and the position becomes
  // 10.
  if (position >= static_cast<std::int64_t>(size)) return 0;
  std::size_t n = std::min(count, size - static_cast<std::size_t>(position));
  std::memcpy(buffer, data + position, n);
  position += static_cast<std::int64_t>(n);
  return n;
}

}  // namespace

std::int64_t TStream::BytesLeft() {
  std::int64_t left = Size() - Position();
  return left < 0 ? 0 : left;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // A count of 0 never reaches Read, so buffer may then be null, as the data() of an empty vector
  // can be.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

TMemoryStream::TMemoryStream(const void* bytes, std::size_t count)
    : FData(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count) {}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  return CopyOut(FData.data(), FData.size(), FPosition, buffer, count);
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  std::size_t end = static_cast<std::size_t>(FPosition) + count;
  // Grows but never shrinks. A gap before the position fills with zeros: size 4, position 6 and
  // count 2 give 8 bytes, of which bytes 4 and 5 are zero.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = static_cast<std::int64_t>(end);
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = ResolveSeek(FPosition, Size(), offset, origin);
  return FPosition;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // Takes the whole source, wherever it stood, and leaves it at its end. The old content is
  // already replaced when ReadBuffer throws.
  source.SetPosition(0);
  FData.resize(static_cast<std::size_t>(source.Size()));
  source.ReadBuffer(FData.data(), FData.size());
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  WriteNewFile(fileName, [this](TStream& file) { file.WriteBuffer(FData.data(), FData.size()); });
}

std::size_t TBytesViewStream::Read(void* buffer, std::size_t count) {
  return CopyOut(FData, FSize, FPosition, buffer, count);
}

std::int64_t TBytesViewStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  FPosition = ResolveSeek(FPosition, Size(), offset, origin);
  return FPosition;
}

namespace {

// Creates the file when it is not there, else truncates it; says which, so
// that a failed save removes only a file it made.
std::FILE* CreateOrTruncate(const std::string& fileName, bool& created) {
  // O_EXCL refuses an existing file, so success proves that this call made it. Only EEXIST leads
  // on to the truncating open; other errors are final.
  int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) {
    // The constructor builds its message from errno, which close and unlink may overwrite.
    const int reason = errno;
    ::close(fd);
    if (created) ::unlink(fileName.c_str());
    created = false;
    errno = reason;
  }
  return file;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : FFileName(fileName) {
  // Tested before the access bits are masked: 0xFFFF & 3 is 3, which would fall through to plain
  // reading.
  if (mode == fmCreate) {
    FWritable = true;
    FFile = CreateOrTruncate(fileName, FCreated);
  } else {
    const char* how = "rb";
    // The low two bits hold the access mode and the share flag drops out: 0x22 & 3 is 2, read and
    // write. "r+b" needs an existing file and keeps its content.
    switch (mode & 3) {
      case fmOpenWrite:
      case fmOpenReadWrite: how = "r+b"; FWritable = true; break;
      default: break;
    }
    FFile = std::fopen(fileName.c_str(), how);
  }
  struct stat info;
  if (FFile != nullptr && fstat(fileno(FFile), &info) == 0 && S_ISDIR(info.st_mode)) {
    // A directory opens for reading on this platform but holds no bytes.
    std::fclose(FFile);
    FFile = nullptr;
    // Set after fclose, which may itself change errno.
    errno = EISDIR;
  }
  if (FFile == nullptr) {
    std::string reason = std::strerror(errno);
    if (mode == fmCreate) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (FFile != nullptr) std::fclose(FFile);
}

void TFileStream::Close() {
  if (FFile == nullptr) return;
  std::FILE* file = FFile;
  // Cleared before anything can throw, so the destructor does not close the file again and a
  // second Close does nothing.
  FFile = nullptr;
  // A write the buffer took and a later flush dropped leaves the error flag.
  bool failed = FWritable && std::ferror(file) != 0;
  // The call stands left of the || here and below so that it runs even when a failure is already
  // known; otherwise the file could stay open.
  failed = (FWritable && std::fflush(file) != 0) || failed;
  failed = std::fclose(file) != 0 || failed;
  if (failed && FWritable) throw EWriteError("Stream write error");
}

void WriteNewFile(const std::string& fileName, const std::function<void(TStream&)>& write) {
  // Outside the try block, since a failed open leaves no stream to close.
  auto file = std::make_unique<TFileStream>(fileName, fmCreate);
  try {
    write(*file);
    file->Close();
  } catch (...) {
    // Must be asked before reset destroys the stream.
    const bool created = file->Created();
    file.reset();  // closes quietly when the write failed first
    if (created) ::unlink(fileName.c_str());
    throw;
  }
}

// A closed stream reads and takes nothing, and stands at 0.
std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  return FFile != nullptr ? std::fread(buffer, 1, count, FFile) : 0;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  return FFile != nullptr ? std::fwrite(buffer, 1, count, FFile) : 0;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (FFile == nullptr) return 0;
  std::int64_t here = static_cast<std::int64_t>(ftello(FFile));
  // Size() moves the file position and back, so it is called only when the origin needs it.
  std::int64_t target = ResolveSeek(here, origin == soEnd ? Size() : 0, offset, origin);
  // Position() asks for offset 0 from here, so it never causes a seek.
  if (target != here) fseeko(FFile, static_cast<off_t>(target), SEEK_SET);
  return target;
}

std::int64_t TFileStream::Size() {
  if (FFile == nullptr) return 0;
  off_t here = ftello(FFile);
  // Measured by seeking to the end, which also counts written bytes still in the buffer; the old
  // position is restored afterwards.
  fseeko(FFile, 0, SEEK_END);
  off_t size = ftello(FFile);
  fseeko(FFile, here, SEEK_SET);
  return static_cast<std::int64_t>(size);
}

}  // namespace animgraph
