/*
 * Ties a button's click event to the derived class's OnClick while the component is enabled.
 * DeclareDependencies must have filled cachedComponent before OnEnableEx reads it.
 */
#include "Game/Framework/Injection/CachedComponentBehaviour.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/UI/Controls/Button.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

Ref<DependencySet> CachedComponentBehaviour::DeclareDependencies()
{
    // A missing button is not reported here; the enable and disable steps test for it.
    cachedComponent = GetComponent<MirelEngine::UI::Button>();
    return Empty();
}

// The event matches listeners by target and method, so a new delegate removes the one added.
Ref<MirelEngine::EventAction> CachedComponentBehaviour::ClickListener()
{
    return MirelEngine::EventAction::Bind<&CachedComponentBehaviour::OnClick>(Ref<CachedComponentBehaviour>(this));
}

void CachedComponentBehaviour::OnEnableEx()
{
    // The base is enabled first and disabled last, so the subscription lies inside the base's
    // enabled span.
    InjectableBehaviour::OnEnableEx();
    if (cachedComponent.IsNull())
        SR::ThrowNullReference();
    cachedComponent->get_onClick()->AddRuntimeListener(ClickListener());
}

void CachedComponentBehaviour::OnDisableEx()
{
    if (cachedComponent.IsNull())
        SR::ThrowNullReference();
    cachedComponent->get_onClick()->RemoveRuntimeListener(ClickListener());
    InjectableBehaviour::OnDisableEx();
}

} // namespace Tarnwell
