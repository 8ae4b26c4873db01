// The server module: live objects and locks, which decide whether the library may unload.
#pragma once

namespace tarvex::com {

void ObjectCreated();
void ObjectDestroyed();

}  // namespace tarvex::com
