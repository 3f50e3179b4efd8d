/*
 * Keeps components in an ownership tree. The constructor enters the object in its owner's list and
 * the destructor takes it out, so deletion may start at either end, and design mode passes from an
 * owner down to everything below it.
 */
#include "platform/base/component.h"

#include <algorithm>

namespace animgraph {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (owner != nullptr) {
    owner->FComponents.push_back(this);
    if (owner->Designing()) FComponentState |= csDesigning;
  }
}

TComponent::~TComponent() {
  FComponentState |= csDestroying;
  DestroyComponents();
  if (FOwner != nullptr) {
    auto& list = FOwner->FComponents;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TComponent::DestroyComponents() {
  // The list is read afresh each pass, since a destructor may delete siblings too.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Each one leaves the list in its destructor.
    delete last;
  }
}

void TComponent::SetDesigning(bool value) {
  if (value)
    FComponentState |= csDesigning;
  else
    FComponentState &= ~csDesigning;
  for (TComponent* c : FComponents) c->SetDesigning(value);
}

}  // namespace animgraph
