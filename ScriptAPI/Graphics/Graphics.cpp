/*
 * Holds the refusal to marshal the texture draw record; the direction goes unread, and the raise
 * must not return, since the method is declared [[noreturn]].
 */
#include "ScriptAPI/Graphics/Graphics.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace MirelEngine
{

void InternalDrawTextureArguments::MarshalForPlatformCall(MarshalDirection)
{
    Mirel::ScriptRuntime::Raise<System::Runtime::InteropServices::MarshalDirectiveException>(
        "%s", "Cannot marshal field 'texture' of type 'InternalDrawTextureArguments': Reference type field marshaling is "
              "not supported.");
}

} // namespace MirelEngine
