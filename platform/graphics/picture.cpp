/*
 * Keeps one process-wide record of which graphic class serves a file extension or a clipboard
 * format. The public methods reach it through Registry() and hold its lock while they work, and
 * they return copies, so no reference into the vectors outlives the lock. Registration appends and
 * lookup searches from the back, so the newest entry wins and an older one shows again once the
 * newer class is unregistered.
 */
#include "platform/graphics/picture.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

namespace animgraph {
namespace {

struct TRegistry {
  std::mutex Lock;
  std::vector<TFileFormat> Files;  // newest last
  std::vector<std::pair<std::uint16_t, TGraphicClass>> Clipboard;
};

// Built on first use, so a registration made from another file's static initializer already finds
// a constructed registry.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

bool SameExtension(const std::string& a, const std::string& b) {
  // The size test must come first: std::equal takes its length from a alone and would read past a
  // shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 may be, hence
           // the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The result points into r.Files, so it holds only while the caller keeps the lock and leaves the
// vector unchanged.
const TFileFormat* FindFile(TRegistry& r, const std::string& extension) {
  auto found = std::find_if(r.Files.rbegin(), r.Files.rend(),
                            [&](const TFileFormat& f) { return SameExtension(f.Extension, extension); });
  return found == r.Files.rend() ? nullptr : &*found;
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description, TGraphicClass cls) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  r.Files.push_back({extension, description, cls});
}

void TPicture::RegisterClipboardFormat(std::uint16_t format, TGraphicClass cls) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  r.Clipboard.emplace_back(format, cls);
}

void TPicture::UnregisterGraphicClass(TGraphicClass cls) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  // remove_if keeps the survivors in order, which the newest-last rule depends on.
  r.Files.erase(std::remove_if(r.Files.begin(), r.Files.end(), [&](const TFileFormat& f) { return f.Class == cls; }),
                r.Files.end());
  r.Clipboard.erase(
      std::remove_if(r.Clipboard.begin(), r.Clipboard.end(), [&](const auto& entry) { return entry.second == cls; }),
      r.Clipboard.end());
}

TGraphicClass TPicture::FileFormatClass(const std::string& extension) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  const TFileFormat* f = FindFile(r, extension);
  return f != nullptr ? f->Class : nullptr;
}

std::string TPicture::FileFormatDescription(const std::string& extension) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  const TFileFormat* f = FindFile(r, extension);
  return f != nullptr ? f->Description : std::string();
}

TGraphicClass TPicture::ClipboardFormatClass(std::uint16_t format) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  for (auto it = r.Clipboard.rbegin(); it != r.Clipboard.rend(); ++it)
    if (it->first == format) return it->second;
  return nullptr;
}

std::vector<TFileFormat> TPicture::FileFormats() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> hold(r.Lock);
  return r.Files;
}

}  // namespace animgraph
