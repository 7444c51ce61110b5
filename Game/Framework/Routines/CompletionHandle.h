#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A flag that a routine sets when it has finished, for a runner that waits on many routines at
// once. Main thread.
namespace Tarnwell
{

class CompletionHandle final : public System::Object
{
    MIREL_CLASS(CompletionHandle, System::Object, "Tarnwell", "CompletionHandle")
    MIREL_FIELD(bool, IsDone) = false;
};

} // namespace Tarnwell
