/*
 * Lets both sides have a say in a copy. The default Assign passes the work to the source's
 * AssignTo, whose default has the destination raise EConvertError, so the assignment fails when
 * neither class overrides its part.
 */
#include "platform/base/persistent.h"

#include "platform/base/exception.h"

namespace animgraph {

void RaiseAssignError(const char* sourceClass, const char* destClass) {
  throw EConvertError(std::string("Cannot assign a ") + sourceClass + " to a " + destClass);
}

// AssignTo is protected; a source of another class is reached through this.
class TPersistentAccess {
 public:
  static void AssignTo(const TPersistent& source, TPersistent* dest) { source.AssignTo(dest); }
};

void TPersistent::Assign(const TPersistent* source) {
  // AssignError does not return, so the dereference below never meets null.
  if (source == nullptr) AssignError(nullptr);
  TPersistentAccess::AssignTo(*source, this);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  RaiseAssignError(source ? source->ClassName() : "nil", ClassName());
}

}  // namespace animgraph
