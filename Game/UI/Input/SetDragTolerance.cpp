/*
 * Supplies the injection framework with a routine that first yields the injection of the settings
 * and then, when resumed, copies their pixel tolerance to the recognizer.
 */
#include "Game/UI/Input/SetDragTolerance.h"

#include "Game/UI/Input/BuildInputSettings.h"
#include "Kits/Gestures/Classic/Recognizers/DragGestureRecognizer.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> SetDragToleranceRoutine(Ref<SetDragTolerance> setter)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<BuildInputSettings> settings;
    // The injection receives settings as its target, a local that the coroutine keeps across the
    // suspension; the lines below read it and so must stay after the yield.
    co_yield Behaviour::AsRoutineStep(Behaviour::Inject<BuildInputSettings>(Ref<Behaviour>(setter.Get()), settings));
    Ref<ClassicGestures::DragGestureRecognizer> recognizer =
        setter->GetComponent<ClassicGestures::DragGestureRecognizer>();
    recognizer->moveTolerance = settings->GetMoveTolerance().inPixels;
}
} // namespace

Ref<Tarnwell::DependencySet> SetDragTolerance::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&SetDragToleranceRoutine>(Ref<SetDragTolerance>(this)).GetObject());
}

} // namespace Game
