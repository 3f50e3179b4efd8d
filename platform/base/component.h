#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/persistent.h"

namespace animgraph {

using TComponentState = std::uint32_t;
inline constexpr TComponentState csLoading = 0x01;
inline constexpr TComponentState csReading = 0x02;
inline constexpr TComponentState csWriting = 0x04;
inline constexpr TComponentState csDestroying = 0x08;
inline constexpr TComponentState csDesigning = 0x10;

// An object with an owner. The owner deletes the components it owns (the
// last one first) when it is destroyed, so `new TButton(form)` has an owner;
// a component deleted directly leaves its owner's list first.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  const char* ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<std::size_t>(index)); }

  TComponentState ComponentState() const { return FComponentState; }
  bool Designing() const { return (FComponentState & csDesigning) != 0; }
  // Design mode never occurs at run time; tests set it. A component made
  // with an owner in design mode starts in it; the owned ones follow.
  void SetDesigning(bool value);

  std::string Name;
  std::intptr_t Tag = 0;

 protected:
  // Deletes the owned components, the last first.
  void DestroyComponents();
  TComponentState FComponentState = 0;

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};

}  // namespace animgraph
