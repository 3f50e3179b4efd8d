#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/object.h"

namespace animgraph {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// Abstract byte stream. Positions may lie beyond the end; reading there
// answers 0 bytes and BytesLeft() is 0, never negative.
class TStream : public TObject {
 public:
  const char* ClassName() const override { return "TStream"; }

  // Read up to count bytes; answers how many arrived.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Write count bytes; answers how many were taken.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Answers the new position. A position before 0 is clamped to 0.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  std::int64_t BytesLeft();

  // Read exactly count bytes or raise EReadError "Stream read error".
  void ReadBuffer(void* buffer, std::size_t count);
  // Write all count bytes or raise EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, std::size_t count);
};

// Growable in-memory stream.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}
  TMemoryStream(const void* bytes, std::size_t count);
  const char* ClassName() const override { return "TMemoryStream"; }

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }

  const std::vector<std::uint8_t>& Bytes() const { return FData; }
  std::vector<std::uint8_t>& Bytes() { return FData; }
  void Clear();
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

// Read-only stream over bytes it does not own; the bytes must outlive it.
class TBytesViewStream : public TStream {
 public:
  TBytesViewStream(const void* bytes, std::size_t count)
      : FData(static_cast<const std::uint8_t*>(bytes)), FSize(count) {}
  const char* ClassName() const override { return "TBytesViewStream"; }

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FSize); }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::int64_t FPosition = 0;
};

enum TFileMode : unsigned {
  fmCreate = 0xFFFF,       // create or truncate, read and write
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareDenyWrite = 0x0020,  // advisory on this platform
};

// Buffered file stream. A file that cannot be opened raises EFOpenError
// (or EFCreateError) naming the file and the system's reason.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, unsigned mode);
  // Closes without a word: a writer that wants to know whether its bytes
  // reached the file calls Close first.
  ~TFileStream() override;
  const char* ClassName() const override { return "TFileStream"; }

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  const std::string& FileName() const { return FFileName; }

  // Flushes and closes; raises EWriteError "Stream write error" when bytes
  // written earlier did not reach the file (writes are buffered, so a full
  // disk often shows only here). The stream is closed either way.
  void Close();
  // fmCreate made the file: it did not exist before.
  bool Created() const { return FCreated; }

 private:
  std::string FFileName;
  std::FILE* FFile = nullptr;
  bool FWritable = false;
  bool FCreated = false;
};

// Creates (or truncates) fileName, lets write fill it and closes it. Any
// failure, of write or of the close, travels on; a file this call created
// is removed first, so no partial file is left behind.
void WriteNewFile(const std::string& fileName, const std::function<void(TStream&)>& write);

}  // namespace animgraph
