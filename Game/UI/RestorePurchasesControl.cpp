#include "Game/UI/RestorePurchasesControl.h"

#include "Game/Store/InAppStore.h"
#include "Game/Store/StoreBackend.h"

namespace Game
{

bool RestorePurchasesControl::IsOffered()
{
    if (Store::InAppStore::GetState() != Store::StoreState::Ready)
        return false;
    // Without a back end there is no store to ask for its capabilities.
    if (Store::InAppStore::GetBackend().IsNull())
        return false;
    Ref<Store::StoreCapabilities> capabilities = Store::InAppStore::GetCapabilities();
    return !capabilities.IsNull() && !capabilities->RestoresAutomatically;
}

void RestorePurchasesControl::Update()
{
    SetVisible(Tarnwell::OptionalBool::Of(IsOffered()));
}

void RestorePurchasesControl::OnClick()
{
    Store::InAppStore::RestorePurchases();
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

} // namespace Game
