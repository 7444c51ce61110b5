/*
 * Supplies the log lines, the cast failure and the start message for the singleton templates. None
 * of it depends on the component class, so one copy serves each of them.
 */
#include "Game/Framework/Injection/Singleton.h"

namespace Tarnwell
{
namespace SingletonDetail
{
namespace
{
void LogError(const char* first, Ref<System::Type> type, const char* second)
{
    Ref<System::String> text = System::String::Concat(System::String::New(first), type->get_Name(),
                                                      System::String::New(second));
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(text.Get()));
}
} // namespace

void LogMissing(Ref<System::Type> lookupType)
{
    LogError("No instance of singleton ", lookupType, " exists, and there is no prefab to make one from");
}

void LogPrefabFailed(Ref<System::Type> lookupType)
{
    // The copy exists by then, but the search by lookup type that follows it found nothing.
    LogError("The singleton prefab made no instance of ", lookupType, "");
}

void LogDuplicate(Ref<System::Type> registeredType)
{
    // Names the component class itself, even where a different lookup type has been set.
    LogError("A second instance registered as singleton ", registeredType, "");
}

void ThrowInvalidCast()
{
    Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
}

void SendStartMessage(Ref<MirelEngine::Component> component)
{
    component->SendMessage(System::String::New(kStartMessage), MirelEngine::SendMessageOptions::DontRequireReceiver);
}
} // namespace SingletonDetail
} // namespace Tarnwell
