/*
 * Sets the scale factor in two stages: DeclareDependencies hands out ScaleSetUp, which yields one
 * empty injection step and then starts MeasureScreen as an owned routine. MeasureScreen writes
 * DefaultScale first and replaces it only when scaling is on and the dpi is usable, so each early
 * exit leaves the default in Scale.
 */
#include "Game/UI/Scaling/ScreenSizeUiScale.h"

#include "Game/UI/Input/DpiInputHelper.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Screen.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

void ScreenSizeUiScale::ApplyDefault()
{
    if (!ScaleByScreenSize)
        Scale = DefaultScale;
}

float ScreenSizeUiScale::ScaleForWidth(float widthCm) const
{
    // The bounds are tested in ascending order, so SmallScreenMaxWidth has to stay below
    // MediumScreenMaxWidth or the medium factor is never chosen. With the default fields, 15 cm
    // gives 1, 25 cm gives 1.3 and 25.1 cm gives 1.6.
    if (widthCm <= SmallScreenMaxWidth)
        return SmallScreenScale;
    if (widthCm <= MediumScreenMaxWidth)
        return MediumScreenScale;
    return LargeScreenScale;
}

Ref<System::Collections::IEnumerator> ScreenSizeUiScale::MeasureScreen(Ref<ScreenSizeUiScale> self)
{
    self->Scale = self->DefaultScale;
    if (!self->ScaleByScreenSize)
        co_return;
    // Written so that a dpi that is not a number is unusable too, rather than a large display.
    const float dpi = ME::Screen::get_dpi();
    if (!(dpi >= kLowestUsableDpi && dpi <= kHighestUsableDpi))
        co_return;
    // The display's own resolution, not the window's: the display's size is what is measured.
    const float widthCm =
        static_cast<float>(ME::Screen::get_currentResolution().get_width()) / dpi * DpiInputHelper::kCentimetresPerInch;
    ME::Debug::DebugLogMessage(Ref<System::Object>(
        System::String::Concat(Ref<System::String>(System::String::New(kWidthLabel)), SR::Box(widthCm)->ToString())));
    // For example, 1920 pixels at 96 dpi are 20 inches or 50.8 cm, which is past both default
    // bounds and takes LargeScreenScale.
    self->Scale = self->ScaleForWidth(widthCm);
}

namespace
{
Ref<System::Collections::IEnumerator> ScaleSetUp(Ref<ScreenSizeUiScale> scale)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    scale->StartOwnedRoutine(ScreenSizeUiScale::MeasureScreen(scale));
}
} // namespace

Ref<Tarnwell::DependencySet> ScreenSizeUiScale::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ScaleSetUp>(Ref<ScreenSizeUiScale>(this)).GetObject());
}

} // namespace Game
