#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// Gives the drag recognizer on its object the build input's move tolerance in pixels, once its
// injection has found the build input settings. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SetDragTolerance : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetDragTolerance, Tarnwell::InjectableBehaviour, "Game", "SetDragTolerance")
    SetDragTolerance() {}

    // The settings are the routine's own; a missing recognizer or settings service fails the
    // second step with NullReferenceException.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
