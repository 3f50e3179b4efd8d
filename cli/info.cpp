/*
 * Loads each named GIF and describes it on standard output, either as indented JSON or as a
 * readable summary. RunInfo takes the files in order and InfoOf handles one: it loads the image,
 * gathers parse warnings through a callback and hands both to DocumentJson or PrintSummary, which
 * share VersionName and ExtensionName. A summary is printed as soon as its file has been read,
 * while JSON is collected and printed once after the last file. A file that fails to load does not
 * stop the rest, but it turns the exit status to 1.
 */
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"

namespace animgraph::cli {
namespace {

// Keys in the documented order, not sorted.
using json = nlohmann::ordered_json;

// The first cast that matches wins, so the order counts: TGIFAppExtNSLoop is tried before
// TGIFApplicationExtension, and an extension that is both is named "loop". The results are string
// literals, so nobody has to free them.
const char* ExtensionName(const TGIFExtension* ext) {
  if (dynamic_cast<const TGIFGraphicControlExtension*>(ext)) return "graphic_control";
  if (dynamic_cast<const TGIFCommentExtension*>(ext)) return "comment";
  if (dynamic_cast<const TGIFTextExtension*>(ext)) return "plain_text";
  if (dynamic_cast<const TGIFAppExtNSLoop*>(ext)) return "loop";
  if (dynamic_cast<const TGIFApplicationExtension*>(ext)) return "application";
  // TGIFUnknownExtension: a label no class reads, kept as raw sub-blocks.
  return "unknown";
}

// Gives null for a version other than these two, so callers test the pointer first: DocumentJson
// writes a JSON null and PrintSummary writes " (no frames)".
const char* VersionName(TStreamVersion version) {
  switch (version) {
    case sv87a: return "87a";
    case sv89a: return "89a";
    default: return nullptr;
  }
}

json FrameJson(const TGIFSubImage& frame) {
  json j;
  j["left"] = frame.Left();
  j["top"] = frame.Top();
  j["width"] = frame.Width();
  j["height"] = frame.Height();
  j["interlaced"] = frame.IsInterlaced();
  j["local_colors"] = frame.LocalColors().Count();
  const TGIFGraphicControlExtension* gce = frame.ControlExt();
  // Both arms are wrapped in json because the conditional operator needs one common type. Null
  // marks a frame without a control extension and keeps it apart from a real delay of 0.
  j["delay"] = gce ? json(gce->FrameDelay()) : json(nullptr);
  j["disposal"] = gce ? json(static_cast<int>(gce->FrameDisposal())) : json(nullptr);
  // The && stops at a null gce, so null here covers both a frame without the extension and an
  // extension that sets no transparent index.
  j["transparent_index"] = gce && gce->HasTransparentIndex() ? json(gce->TransparentIndex()) : json(nullptr);
  j["empty"] = frame.IsEmpty();
  json exts = json::array();
  const TGIFExtensionList& list = frame.Extensions();
  for (int e = 0; e < list.ItemCount(); ++e) exts.push_back(ExtensionName(list.ExtensionAt(e)));
  j["extensions"] = std::move(exts);
  return j;
}

json DocumentJson(const TAnimgraph& image, const std::vector<std::string>& warnings) {
  const TScreenDescriptorRec& screen = image.Header().Screen();
  json j;
  const char* version = VersionName(image.StreamVersion());
  j["version"] = version ? json(version) : json(nullptr);
  j["width"] = screen.LogicalWidth;
  j["height"] = screen.LogicalHeight;
  j["global_colors"] = image.Header().GlobalColors().Count();
  j["background_index"] = screen.BackgroundIndex;
  j["aspect"] = screen.AspectByte;
  // An empty optional becomes null, while a stored 0 is written as 0, the count PrintSummary words
  // as "forever".
  std::optional<unsigned> loop = LoopCount(image);
  j["loop_count"] = loop ? json(*loop) : json(nullptr);
  json frames = json::array();
  for (int f = 0; f < image.Frames().ItemCount(); ++f) frames.push_back(FrameJson(*image.Frames().FrameAt(f)));
  j["frames"] = std::move(frames);
  j["warnings"] = warnings;
  return j;
}

void PrintSummary(const std::string& fileName, const TAnimgraph& image, const std::vector<std::string>& warnings) {
  const TScreenDescriptorRec& screen = image.Header().Screen();
  const TAnimgraphList& frames = image.Frames();
  const char* version = VersionName(image.StreamVersion());
  std::cout << fileName << ": GIF" << (version ? version : " (no frames)") << ", screen " << screen.LogicalWidth
            << "x" << screen.LogicalHeight << ", " << frames.ItemCount()
            << (frames.ItemCount() == 1 ? " frame" : " frames") << '\n';
  std::cout << "  global colors " << image.Header().GlobalColors().Count() << ", background index "
            << int(screen.BackgroundIndex) << ", aspect " << int(screen.AspectByte) << '\n';
  if (std::optional<unsigned> loop = LoopCount(image))
    std::cout << "  loop " << (*loop == 0 ? std::string("forever") : std::to_string(*loop) + " times") << '\n';
  for (int f = 0; f < frames.ItemCount(); ++f) {
    const TGIFSubImage& frame = *frames.FrameAt(f);
    std::cout << "  frame " << f << ": ";
    if (frame.IsEmpty())
      std::cout << "no image";
    else
      std::cout << frame.Width() << "x" << frame.Height() << " at " << frame.Left() << "," << frame.Top();
    if (frame.IsInterlaced()) std::cout << ", interlaced";
    if (frame.LocalColors().Count() > 0) std::cout << ", local colors " << frame.LocalColors().Count();
    if (const TGIFGraphicControlExtension* gce = frame.ControlExt()) {
      std::cout << ", delay " << gce->FrameDelay() << ", disposal " << int(gce->FrameDisposal());
      if (gce->HasTransparentIndex()) std::cout << ", transparent " << int(gce->TransparentIndex());
    }
    const TGIFExtensionList& exts = frame.Extensions();
    if (exts.ItemCount() > 0) {
      std::cout << "; extensions";
      for (int e = 0; e < exts.ItemCount(); ++e) std::cout << (e ? ", " : " ") << ExtensionName(exts.ExtensionAt(e));
    }
    std::cout << '\n';
  }
  for (const std::string& w : warnings) std::cout << "  warning: " << w << '\n';
}

}  // namespace

namespace {

// One file's listing: its JSON, or its summary printed; false when it failed.
bool InfoOf(const std::string& fileName, bool asJson, json* out) {
  TAnimgraph image;
  std::vector<std::string> warnings;
  image.OnParseWarning = [&warnings](TObject*, int, const std::string& message) { warnings.push_back(message); };
  std::optional<std::string> error;
  try {
    LoadImageFrom(image, fileName);
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  // A failed load keeps what was read before the failure: show it either way.
  if (asJson) {
    *out = DocumentJson(image, warnings);
    // The key exists only after a failure, beside whatever part of the document was read. out must
    // not be null when asJson is set.
    if (error) (*out)["error"] = *error;
  } else if (!error || image.Frames().ItemCount() > 0 || !warnings.empty()) {
    // After a failed load this runs only if a frame or a warning was obtained; otherwise the error
    // line stands alone.
    PrintSummary(fileName, image, warnings);
  }
  if (error) PrintError(fileName, *error);
  return !error;
}

}  // namespace

int RunInfo(const std::vector<std::string>& fileNames, bool asJson) {
  bool allRead = true;
  // One file gives one object; several give one array of them, each
  // naming its file first.
  json listing = json::array();
  for (const std::string& fileName : fileNames) {
    json j;
    if (!InfoOf(fileName, asJson, &j)) allRead = false;
    if (!asJson) continue;
    if (fileNames.size() == 1) {
      listing = std::move(j);
    } else {
      json named;
      named["file"] = fileName;
      // update adds the keys of j behind "file", and the ordered type keeps insertion order, so
      // the name stays first: file, version, width and so on.
      named.update(j);
      listing.push_back(std::move(named));
    }
  }
  if (asJson) std::cout << listing.dump(2) << '\n';
  return allRead ? 0 : 1;
}

}  // namespace animgraph::cli
