/*
 * Shows or hides itself by comparing its name with the state source's current state, each time the
 * source reports a change.
 */
#include "Game/Levels/Views/NamedStateView.h"

#include "ScriptAPI/Core/GameObject.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

NamedStateView::NamedStateView() : UIView()
{
    viewName = System::String::New(kDefaultViewName);
}

Ref<Tarnwell::DependencySet> NamedStateView::DeclareDependencies()
{
    // The object's name is stored in viewName, so renaming the object afterwards has no effect on
    // the comparison.
    if (System::String::Equals(viewName, Ref<System::String>(System::String::New(kDefaultViewName))))
        viewName = get_gameObject()->get_name();
    Ref<InjectableBehaviour> self(this);
    return Combine2(UIView::DeclareDependencies(), Inject<IStateNameSource>(self, stateSource, stateSourceName));
}

void NamedStateView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(stateSource))
        return;
    const bool visible = System::String::Equals(stateSource->GetCurrentStateName(), viewName);
    SetVisible(Tarnwell::OptionalBool::Of(visible));
}

} // namespace Game
