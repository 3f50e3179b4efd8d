#pragma once

namespace animgraph {

// The live graphics objects by address, so GetObjectType can tell a live
// handle from a stale one. Guarded by a mutex: painter threads create and
// destroy pixel maps while the GUI thread draws.
void RegisterObject(const void* object, int type);
void UnregisterObject(const void* object);
// The registered type of object, or 0 (OBJ_NONE).
int RegisteredType(const void* object);

}  // namespace animgraph
