// animgraph: inspect, re-encode and time GIF files with the animgraph library.
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli.h"

int main(int argc, char** argv) {
  CLI::App app{"Inspect, re-encode and time GIF files.", "animgraph"};
  app.require_subcommand(1);

  bool json = false;
  std::string infoFile;
  CLI::App* info = app.add_subcommand("info", "Print the structure of a GIF file");
  info->add_flag("--json", json, "Print one JSON object instead of a summary");
  info->add_option("FILE", infoFile, "GIF file")->required();

  bool rle = false;
  std::string inFile, outFile;
  CLI::App* recode = app.add_subcommand("recode", "Load IN and save it to OUT");
  recode->add_flag("--rle", rle, "Run-length code the image data instead of LZW");
  recode->add_option("IN", inFile, "GIF file to read")->required();
  recode->add_option("OUT", outFile, "GIF file to write (replaced only when the save succeeds)")->required();

  std::vector<std::string> benchFiles;
  double seconds = 1.0;
  CLI::App* bench = app.add_subcommand("bench", "Time loading and saving of GIF files");
  bench->add_option("--seconds", seconds, "Time spent on each of decoding and encoding per file")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  bench->add_option("FILE", benchFiles, "GIF files")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a "parse error" with exit code 0; every real usage error exits 2.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  using namespace animgraph::cli;
  if (*info) return RunInfo(infoFile, json);
  if (*recode) return RunRecode(inFile, outFile, rle);
  return RunBench(benchFiles, seconds);
}
