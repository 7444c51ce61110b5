#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/RoutineRunner.h"

// Restarts the game: after a wait in real time (whatever the time scale), destroys every other
// game object, sets the time scale back to 1 and loads the first scene again. The start-up flow
// puts it on a new empty game object and calls RestartAfter. Main thread.
namespace Tarnwell
{

class ApplicationRestarter : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ApplicationRestarter, InjectableBehaviour, "Tarnwell", "ApplicationRestarter")
    ApplicationRestarter() : InjectableBehaviour() {}

    // Starts the restart as an owned routine of this behaviour.
    Ref<RoutineRunner> RestartAfter(float seconds);
    MIREL_METHOD(RestartAfter)

    // A routine step that yields single frames until the seconds have passed in real time,
    // counted from its first step.
    static Ref<System::Collections::IEnumerator> RealtimeWait(float seconds);
    MIREL_METHOD(RealtimeWait)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
