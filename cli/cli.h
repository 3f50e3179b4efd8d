#pragma once

#include <string>
#include <vector>

namespace animgraph::cli {

// Each command answers the process exit status: 0 success, 1 failure.
int RunInfo(const std::string& fileName, bool json);
int RunRecode(const std::string& inName, const std::string& outName, bool rle);
int RunBench(const std::vector<std::string>& fileNames, double seconds);

// "animgraph: FILE: message" on stderr.
void PrintError(const std::string& fileName, const std::string& message);

// The message of whatever a load or save threw: the library's own
// exceptions carry theirs, anything else falls back to what().
std::string CurrentExceptionMessage();

}  // namespace animgraph::cli
