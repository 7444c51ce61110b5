/*
 * Each class steps into a different point of a localized text's life: PlaceholderLocalizedText
 * into the finished text, AlternateKeyText into the choice of key, and PlatformKeySelector from
 * outside, by writing the key of another text. The selector's work hangs on its dependency
 * routine, which injects the target and then applies the key.
 */
#include "Game/Levels/Views/LocalizedTextVariants.h"

#include "Game/Online/GameServices/Ludovane.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<System::Collections::IEnumerator> PlatformKeySelectorStart(Ref<PlatformKeySelector> selector)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    // The routine resumes after the injection step, so ApplyKey finds the target filled in.
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Inject<LocalizedText>(Ref<Behaviour>(selector.Get()), selector->target));
    selector->ApplyKey();
}
} // namespace

Ref<System::String> PlaceholderLocalizedText::PostProcess(Ref<System::String> text)
{
    Ref<Online::Ludovane> service = Online::Ludovane::get_InstanceIfExists();
    Ref<Online::LudovaneBackend> backend;
    // The back end stays null when the service is missing or destroyed, so both cases end in the
    // one warning below.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(service.Get())))
        backend = service->get_Backend();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(backend.Get())))
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Literal(kNoServiceWarning).Get()));
        return LocalizedText::PostProcess(text);
    }
    if (text.IsNull())
        return LocalizedText::PostProcess(text);
    // Filled before the base's processing, which therefore works on the final wording: "Open
    // {service}" with a back end named "Scores" becomes "Open Scores".
    return LocalizedText::PostProcess(text->Replace(Literal(kPlaceholder), backend->GetServiceName()));
}

Ref<System::String> AlternateKeyText::GetKey()
{
    // Asking for the key before the recording service is injected throws instead of picking either
    // key.
    if (condition.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    return condition->IsSupported() ? LocalizedText::GetKey() : alternateKey;
}

Ref<Tarnwell::DependencySet> AlternateKeyText::DeclareDependencies()
{
    Set own = LocalizedText::DeclareDependencies();
    return Combine2(own, Inject<VideoRecordingService>(Ref<InjectableBehaviour>(this), condition));
}

Ref<System::String> PlatformKeySelector::KeyForPlatform()
{
    return KeyFor(static_cast<int32_t>(ME::Application::get_platform()));
}

Ref<System::String> PlatformKeySelector::KeyFor(int32_t platform)
{
    Ref<System::String> chosen;
    switch (platform)
    {
    case 0:
    case 1:
    case 3:
        chosen = macKey;
        break;
    case 2:
    case 5:
    case 7:
        chosen = windowsKey;
        break;
    case 8:
        chosen = iosKey;
        break;
    case 11:
        chosen = androidKey;
        break;
    case 13:
        chosen = linuxKey;
        break;
    default:
        break;
    }
    // A platform without a case leaves chosen null and ends here as well: 5 gives windowsKey if
    // that is filled, while 4 always gives defaultKey.
    return System::String::IsNullOrEmpty(chosen) ? defaultKey : chosen;
}

void PlatformKeySelector::ApplyKey()
{
    // Required even where the platform's own key is filled in, so a missing default shows up on
    // every platform.
    if (System::String::IsNullOrEmpty(defaultKey))
    {
        ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Literal(kNoDefaultKeyError).Get()));
        return;
    }
    if (target.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    // The key is written before the update, so that the text is made from the new key.
    target->key = KeyForPlatform();
    target->UpdateText();
}

Ref<Tarnwell::DependencySet> PlatformKeySelector::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&PlatformKeySelectorStart>(Ref<PlatformKeySelector>(this)).GetObject());
}

} // namespace Game
