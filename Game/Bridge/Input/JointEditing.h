#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The joint editor of the building scene: while a joint is selected for moving, drags belong to it
// and the camera does not pan. So far only its busy flag, which nothing sets yet. Main thread only.
namespace Game
{

class JointEditing : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(JointEditing, Tarnwell::InjectableBehaviour, "Game", "JointEditing")
    JointEditing() {}

    // A joint is selected for moving.
    virtual bool HasSelection() { return false; }
    MIREL_METHOD(HasSelection)

    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
