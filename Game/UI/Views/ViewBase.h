#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The game's plain view base: a shown flag, a hidden flag and a hold flag, a show that sets the
// shown flag and runs the on-shown hook, and a hide that sets the hidden flag and runs the
// on-hidden hook. Views that derive from it fill the hooks. Main thread.
namespace Tarnwell
{

class ViewBase : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ViewBase, InjectableBehaviour, "Tarnwell", "ViewBase")
    ViewBase() : InjectableBehaviour() {}

    MIREL_FIELD(bool, shown) = false;
    MIREL_FIELD(bool, hidden) = false;
    // While set, the view keeps its state: requests to change it are ignored.
    MIREL_FIELD(bool, hold) = false;

    void Show()
    {
        shown = true;
        OnShown();
    }
    void Hide()
    {
        hidden = true;
        OnHidden();
    }
    virtual void OnShown() {}
    virtual void OnHidden() {}
    MIREL_METHOD(Show)
    MIREL_METHOD(Hide)
    MIREL_METHOD(OnShown)
    MIREL_METHOD(OnHidden)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
