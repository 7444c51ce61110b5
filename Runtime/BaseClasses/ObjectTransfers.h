#pragma once

// The six transfer kinds behind Object's transfer slots, for the source files that instantiate a
// class's slots with MIREL_IMPLEMENT_OBJECT_TRANSFERS. Headers that only declare a class include
// Object.h, which names the kinds without pulling them in.

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeConvertingRead.h"
