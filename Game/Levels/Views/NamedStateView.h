#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/Levels/Scene/StateNameSource.h"

// A view that shows while its state source's current state has the view's name (an ordinal
// comparison). Left at kDefaultViewName, the name is the view's game object's, so sibling views
// named after the states need no configuration. The source is found by type and, when
// stateSourceName is set, by that name. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class NamedStateView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NamedStateView, Tarnwell::UIView, "Game", "NamedStateView")
    NamedStateView();

    static constexpr const char* kDefaultViewName = "<object name>";

    MIREL_FIELD(Ref<System::String>, viewName);
    MIREL_FIELD(Ref<IStateNameSource>, stateSource);
    MIREL_FIELD(Ref<System::String>, stateSourceName);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
