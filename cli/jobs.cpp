// Which file each rewriting command reads and which it writes: IN OUT,
// IN -o OUT, or --batch FILE... rewritten in place.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.h"

namespace animgraph::cli {
namespace {

namespace fs = std::filesystem;

// Names a user gives pictures that are not GIFs: GIF data under them would
// mislead every program that trusts the name.
const char* const kOtherPictureTypes[] = {".png", ".bmp", ".jpg", ".jpeg", ".ico", ".tif",
                                          ".tiff", ".webp", ".ppm", ".pnm", ".svg"};

bool UsageError(const std::string& command, const std::string& message) {
  std::cerr << "animgraph: " << command << ": " << message << "\nRun with --help for more information.\n";
  return false;
}

}  // namespace

// Returns the lower-cased extension when the table lists it, else an empty string: "Photo.PNG"
// gives ".png" and "a.gif" gives nothing. The lambda takes unsigned char because tolower is
// undefined for most negative values.
std::string OtherPictureType(const std::string& outName) {
  std::string ext = fs::path(outName).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* other : kOtherPictureTypes)
    if (ext == other) return ext;
  return {};
}

// A standard stream never counts as the same file as another name. equivalent needs files that
// exist, so for an output not yet written the test falls back to resolved paths, where "dir/x.gif"
// and "dir/./x.gif" match. An error while resolving gives false.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == kStandardStream || b == kStandardStream) return false;
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

bool CheckOutputName(const std::string& outName, bool force) {
  const std::string type = OtherPictureType(outName);
  if (type.empty() || force) return true;
  PrintError(outName, "refusing to write GIF data to a file named " + type + " (--force writes it anyway)");
  return false;
}

// An empty result means that the error has already been printed. Otherwise the list holds one job,
// or one for each file with --batch.
std::optional<std::vector<TJob>> ResolveJobs(const std::string& command, const TOutputArgs& args) {
  std::vector<TJob> jobs;
  if (args.Batch) {
    if (!args.Output.empty()) {
      UsageError(command, "--batch rewrites each file in place and takes no -o");
      return std::nullopt;
    }
    if (args.Files.empty()) {
      UsageError(command, "--batch wants at least one FILE");
      return std::nullopt;
    }
    for (const std::string& file : args.Files) {
      if (file == kStandardStream) {
        UsageError(command, "--batch cannot rewrite standard input in place");
        return std::nullopt;
      }
      jobs.push_back({file, file});
    }
    // Batch jobs leave here, ahead of the CheckOutputName call below, so args.Force has no effect
    // on them in this function.
    return jobs;
  }
  if (!args.Output.empty()) {
    if (args.Files.size() != 1) {
      UsageError(command, "wants one IN with -o OUT");
      return std::nullopt;
    }
    jobs.push_back({args.Files[0], args.Output});
  } else if (args.Files.size() == 2) {
    jobs.push_back({args.Files[0], args.Files[1]});
  } else {
    UsageError(command, args.Files.size() < 2 ? "wants IN and OUT (or -o OUT)" : "wants one IN and one OUT (--batch rewrites several files)");
    return std::nullopt;
  }
  // Both branches that get this far pushed exactly one job, so jobs[0] exists.
  if (!CheckOutputName(jobs[0].Out, args.Force)) return std::nullopt;
  return jobs;
}

// Runs the jobs in list order and reduces their results to 0 when all returned 0, else 1.
int RunJobs(const std::vector<TJob>& jobs, const std::function<int(const TJob&)>& run) {
  int status = 0;
  for (const TJob& job : jobs)
    if (run(job) != 0) status = 1;  // one failure does not stop the rest
  return status;
}

}  // namespace animgraph::cli
