#pragma once

#include "Platform/ScriptRuntime/System/ManagedAsyncResult.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// The handler of a value that an object sends.

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A handler of a value that an object sends: the sender and the value. Like every delegate it may
// also be called asynchronously, with Mirel::ScriptRuntime::BeginInvoke and EndInvoke.
using SenderValueHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>, float)>;

} // namespace Game
