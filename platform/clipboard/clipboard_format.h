#pragma once

// Names of clipboard formats and the numbers they are known by, as the
// system hands them out: the first name registered gets 0xC000, the next
// 0xC001 and so on; registering a known name again (in any letter case)
// answers its number. The clipboard itself comes later; the names are needed
// at start-up already.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace animgraph {

inline constexpr std::uint16_t kFirstRegisteredClipboardFormat = 0xC000;

class TClipboardFormatRegistry {
 public:
  // 0 for an empty name, or when every number is taken.
  std::uint16_t Register(const std::string& name);
  // The name of a registered number; empty for any other.
  std::string NameOf(std::uint16_t format) const;

 private:
  mutable std::mutex FLock;
  std::vector<std::string> FNames;  // FNames[i] has number 0xC000 + i, as first registered
  std::unordered_map<std::string, std::size_t> FIndexOfLowerCase;
};

// The process's registry.
std::uint16_t RegisterClipboardFormatA(const std::string& name);
std::string GetClipboardFormatName(std::uint16_t format);

}  // namespace animgraph
