/*
 * Maps format names to numbers and back through a mutex-guarded registry, one instance of which
 * serves the whole process. A name's position in the list gives its number, so names are only ever
 * appended.
 */
#include "platform/clipboard/clipboard_format.h"

#include <algorithm>
#include <cctype>

namespace animgraph {
namespace {

std::string LowerCase(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return name;
}

// 0x10000 - 0xC000 = 0x4000, so 16384 names fit and the last gets 0xFFFF.
constexpr std::size_t kFormatNumbers = 0x10000 - kFirstRegisteredClipboardFormat;

TClipboardFormatRegistry& ProcessRegistry() {
  static TClipboardFormatRegistry registry;
  return registry;
}

}  // namespace

std::uint16_t TClipboardFormatRegistry::Register(const std::string& name) {
  if (name.empty()) return 0;
  std::lock_guard<std::mutex> hold(FLock);
  std::string key = LowerCase(name);
  auto known = FIndexOfLowerCase.find(key);
  if (known != FIndexOfLowerCase.end()) return static_cast<std::uint16_t>(kFirstRegisteredClipboardFormat + known->second);
  // Checked after the lookup, so known names still get their number when the registry is full.
  if (FNames.size() == kFormatNumbers) return 0;
  FIndexOfLowerCase.emplace(std::move(key), FNames.size());
  FNames.push_back(name);
  return static_cast<std::uint16_t>(kFirstRegisteredClipboardFormat + FNames.size() - 1);
}

std::string TClipboardFormatRegistry::NameOf(std::uint16_t format) const {
  std::lock_guard<std::mutex> hold(FLock);
  if (format < kFirstRegisteredClipboardFormat) return {};
  // For example 0xC002 gives index 2, the third name registered.
  const std::size_t index = format - kFirstRegisteredClipboardFormat;
  return index < FNames.size() ? FNames[index] : std::string();
}

std::uint16_t RegisterClipboardFormatA(const std::string& name) { return ProcessRegistry().Register(name); }

std::string GetClipboardFormatName(std::uint16_t format) { return ProcessRegistry().NameOf(format); }

}  // namespace animgraph
