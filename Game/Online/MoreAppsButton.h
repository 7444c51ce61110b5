#pragma once

#include "Game/Framework/UI/UIView.h"
#include "ScriptAPI/Core/Component.h"

// The more-apps button of the menus: the button opens the advertising SDK's more-apps page through
// the ad scheduler, and its view shows the button only while that page can be shown: the device is
// online, ads are enabled and the scheduler has the page. The view asks again every frame, the
// scheduler only when the device is online and whether it has the page only when ads are enabled.
// Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class MoreAppsButton final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MoreAppsButton, MirelEngine::MonoBehaviour, "Game.Online", "MoreAppsButton")
    MoreAppsButton() : MirelEngine::MonoBehaviour() {}

    void Press();
    MIREL_METHOD(Press)
};

class MoreAppsButtonView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MoreAppsButtonView, Tarnwell::UIView, "Game.Online", "MoreAppsButtonView")
    MoreAppsButtonView() : UIView() {}

    void UpdateVisibility();
    void Update() { UpdateVisibility(); }
    MIREL_METHOD(UpdateVisibility)
    MIREL_METHOD(Update)

protected:
    // The device's reachability and the scheduler's two answers, one seam each.
    virtual bool IsInternetReachable();
    virtual bool AdsEnabled();
    virtual bool HasMoreApps();
    MIREL_METHOD(IsInternetReachable)
    MIREL_METHOD(AdsEnabled)
    MIREL_METHOD(HasMoreApps)
};

} // namespace Game::Online
