#pragma once

// Running a program as a user would, and the files around it: for the tests
// that drive the built animgraph command and the tools compared with it.

#include <filesystem>
#include <string>
#include <vector>

namespace animgraph::test {

struct RunResult {
  int status = -1;  // exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs program (looked up in PATH unless it holds a slash) with args;
// stdout and stderr go through files, so neither pipe can fill up and stall
// the child.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// The whole file; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The names in dir, sorted.
std::vector<std::string> Entries(const std::filesystem::path& dir);

// A private directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::filesystem::path operator/(const std::string& name) const { return FPath / name; }
  std::vector<std::string> Entries() const { return test::Entries(FPath); }

 private:
  std::filesystem::path FPath;
};

}  // namespace animgraph::test
