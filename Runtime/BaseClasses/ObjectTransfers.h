#pragma once

// The six transfer kinds behind Object's transfer slots, for the source files that instantiate a
// class's slots with MIREL_IMPLEMENT_OBJECT_TRANSFERS. Headers that only declare a class include
// Object.h, which names the kinds without pulling them in.

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/TransferKinds.h"

