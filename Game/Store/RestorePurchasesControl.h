#pragma once

#include "Game/Framework/UI/UIView.h"
#include "ScriptAPI/Events/ListenerCall.h"
#include "ScriptAPI/UI/Controls/Button.h"

// The shop's restore-purchases control: a view whose content (its button) shows only while the
// store is ready and its back end does not restore owned products by itself; a click asks the
// store to restore them. The store's state is looked at every frame, since a back end may become
// ready at any time. Main thread.
namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

class RestorePurchasesControl : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RestorePurchasesControl, Tarnwell::UIView, "Game.Store",
                                    "RestorePurchasesControl")
    RestorePurchasesControl() : UIView() {}

    MIREL_FIELD(Ref<MirelEngine::UI::Button>, button);

    // Ready, and a back end that leaves restoring to the player.
    static bool IsOffered();
    MIREL_METHOD(IsOffered)

    void Update();
    void OnClick();
    MIREL_METHOD(Update)
    MIREL_METHOD(OnClick)

    // The button is listened to while the control is enabled; a control without one only shows.
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

private:
    Ref<MirelEngine::EventAction> ClickListener();
};

} // namespace Game::Store
