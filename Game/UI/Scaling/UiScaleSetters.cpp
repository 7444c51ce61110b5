/*
 * Injects a scale source into each setter and hands its factor to the virtual ApplyScale, which
 * writes either a canvas reference height or a local scale. The injection routine and the optional
 * enable path both go through ApplyFromSource, so the test for a destroyed source sits in one
 * place for both setters.
 */
#include "Game/UI/Scaling/UiScaleSetters.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Layout/CanvasScaler.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> UiScaleSetterRoutine(Ref<UiScaleSetterBase> setter)
{
    using Behaviour = InjectableBehaviour;
    // This step has to come before the apply, because it is what fills uiScaleSource.
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        Behaviour::Empty(), Behaviour::Inject<Game::ScreenSizeUiScale>(Ref<Behaviour>(setter.Get()), setter->uiScaleSource)));
    setter->ApplyFromSource();
}
} // namespace

Ref<DependencySet> UiScaleSetterBase::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&UiScaleSetterRoutine>(Ref<UiScaleSetterBase>(this)).GetObject());
}

void UiScaleSetterBase::ApplyFromSource()
{
    // A destroyed component still answers its last factor; applying it would undo whatever set the
    // target since.
    if (uiScaleSource.Get() != nullptr && !ME::IsAlive(Ref<ME::Object>(uiScaleSource.Get())))
    {
        // The flag is not reset, so a setter that is enabled many times after its source went
        // still logs a single warning.
        if (!reportedGone)
        {
            reportedGone = true;
            ME::Debug::DebugLogWarningWithContext(
                Ref<System::Object>(System::String::Concat(System::String::New(kSourceGone),
                                                           StringHelpers::Quote(get_gameObject()->get_name()))
                                        .Get()),
                Ref<ME::Object>(this));
        }
        return;
    }
    ApplyScale(uiScaleSource->get_Scale());
}

void SetCanvasReferenceHeight::OnEnableEx()
{
    UiScaleSetterBase::OnEnableEx();
    if (reapplyOnEnable)
        ApplyFromSource();
}

void SetCanvasReferenceHeight::ApplyScale(float scale)
{
    Ref<ME::UI::CanvasScaler> scaler = GetComponent<ME::UI::CanvasScaler>();
    // The width is read back unchanged, while the height is computed from the constant and not
    // from the current height, so repeated calls do not compound. A factor of 1.3 gives 1080 * 1.3
    // = 1404.
    const float width = scaler->get_referenceResolution().x;
    scaler->set_referenceResolution(ME::Vector2{width, kReferenceHeight * scale});
}

void SetUiScale::OnEnableEx()
{
    UiScaleSetterBase::OnEnableEx();
    if (applyOnEnable)
        ApplyFromSource();
}

void SetUiScale::ApplyScale(float scale)
{
    // Replaces the local scale instead of multiplying it, so an authored scale, z included, is
    // lost and applying the same factor twice changes nothing.
    get_transform()->set_localScale(ME::Vector3{scale, scale, 1.0f});
}

} // namespace Tarnwell
