/*
 * Logs a warning that carries an array index reported as out of range; it neither raises an
 * exception nor corrects the index.
 */
#include "Game/Framework/Utilities/SequenceHelpers.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Tarnwell
{

void ArrayHelpers::WarnIndexOutOfRange(int32_t index)
{
    const std::string message = "Array index out of range: " + std::to_string(index);
    MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(message.c_str())));
}

} // namespace Tarnwell
