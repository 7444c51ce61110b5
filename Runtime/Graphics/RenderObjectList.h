#pragma once

#include "Runtime/BaseClasses/BehaviourManager.h"

// The render manager's list of the behaviours whose scripts have OnRenderObject, called after a
// camera has rendered. A behaviour joins with its own node and leaves by unlinking it. Main thread.
UpdateListHead& GetRenderObjectList();
void JoinRenderObjectList(UpdateListNode& node);
