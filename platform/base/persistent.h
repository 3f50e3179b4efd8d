#pragma once

#include "platform/base/object.h"

namespace animgraph {

// Assignable object: Assign asks the source to copy itself into this object
// when the destination does not know the source's class.
class TPersistent : public TObject {
 public:
  const char* ClassName() const override { return "TPersistent"; }

  // Take over the content of source. The default hands the work to
  // source->AssignTo(this), and fails when source is null.
  virtual void Assign(const TPersistent* source);

 protected:
  // Copy this object into dest. The default fails with EConvertError.
  virtual void AssignTo(TPersistent* dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;

  friend class TPersistentAccess;
};

}  // namespace animgraph
