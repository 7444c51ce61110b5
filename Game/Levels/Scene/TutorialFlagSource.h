#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The tutorial's boolean flag that views of the level show. Setting a different value tells the
// change listeners. Main thread.
namespace Game
{

class TutorialFlagSource : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialFlagSource, Tarnwell::InjectableBehaviour, "Game", "TutorialFlagSource")
    TutorialFlagSource() : InjectableBehaviour() {}

    MIREL_FIELD(bool, flag) = false;

    bool get_Flag() const { return flag; }
    void set_Flag(bool value)
    {
        if (flag == value)
            return;
        flag = value;
        NotifyChanged();
    }
    MIREL_METHOD(get_Flag)
    MIREL_METHOD(set_Flag)

    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
