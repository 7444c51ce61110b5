#include "Game/Store/RestorePurchasesControl.h"

#include "Game/Store/InAppStore.h"
#include "Game/Store/StoreBackend.h"

namespace Game::Store
{

bool RestorePurchasesControl::IsOffered()
{
    if (InAppStore::GetState() != StoreState::Ready)
        return false;
    // Without a back end there is no store to ask for its capabilities.
    if (InAppStore::GetBackend().IsNull())
        return false;
    Ref<StoreCapabilities> capabilities = InAppStore::GetCapabilities();
    return !capabilities.IsNull() && !capabilities->RestoresAutomatically;
}

void RestorePurchasesControl::Update()
{
    SetVisible(Tarnwell::OptionalBool::Of(IsOffered()));
}

void RestorePurchasesControl::OnClick()
{
    InAppStore::RestorePurchases();
}

// The event matches listeners by target and method, so a new delegate removes the one added.
Ref<MirelEngine::EventAction> RestorePurchasesControl::ClickListener()
{
    return MirelEngine::EventAction::Bind<&RestorePurchasesControl::OnClick>(Ref<RestorePurchasesControl>(this));
}

void RestorePurchasesControl::OnEnableEx()
{
    UIView::OnEnableEx();
    if (!button.IsNull())
        button->get_onClick()->AddRuntimeListener(ClickListener());
}

void RestorePurchasesControl::OnDisableEx()
{
    if (!button.IsNull())
        button->get_onClick()->RemoveRuntimeListener(ClickListener());
    UIView::OnDisableEx();
}

} // namespace Game::Store
