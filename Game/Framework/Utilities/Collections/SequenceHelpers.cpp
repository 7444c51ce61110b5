/*
 * Holds the non-template parts of the sequence and array helpers: the shared random generator and
 * the two failure paths, one raising and one only logging.
 */
#include "Game/Framework/Utilities/Collections/SequenceHelpers.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

System::Random& SequenceExtensions::Shared()
{
    // Later draws reuse this generator and continue its sequence.
    if (random.IsNull())
        random = SR::New<System::Random>();
    return *random;
}

void SequenceExtensions::ThrowEmptySequence()
{
    SR::Raise<System::InvalidOperationException>("Sequence contains no elements");
}

// Returns normally, so the caller must itself skip the edit.
void ArrayHelpers::WarnIndexOutOfRange(int32_t index)
{
    const std::string message = "Array index out of range: " + std::to_string(index);
    MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(System::String::New(message.c_str())));
}

} // namespace Tarnwell
