#pragma once

// The shell's view controllers: the base, which posts the view events and takes the status bar
// from the information property list; the auto-rotating controller, which allows what the engine
// allows; and the four controllers locked to one orientation each, which tell the application
// delegate of their orientation when they appear. The base installs the rotation handlers (the size
// transition from system 8.0, the older pair of rotation messages before). Main thread.
#include "Platform/Host/Views/HostViewControllers.h"
#include "Platform/Host/Device/InfoPlist.h"

#include <cstdint>

class MirelViewControllerBase : public Mirel::Host::ViewController
{
public:
    MirelViewControllerBase();

    bool ShouldAutorotate() const override { return true; }
    bool PrefersStatusBarHidden() const override;
    int32_t PreferredStatusBarStyle() const override;

    void ViewDidLayoutSubviews() override;
    void ViewDidDisappear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillAppear(bool animated) override;

    // Dispatch to the handlers installed on the class; without one, the system's behaviour.
    void WillRotateToInterfaceOrientation(int32_t to, double duration) override;
    void DidRotateFromInterfaceOrientation(int32_t from) override;
    void ViewWillTransitionToSize(Mirel::Host::Size size, Mirel::Host::TransitionCoordinator* coordinator) override;

    // The handlers a controller of this class runs (installed by the first controller made).
    struct RotationHandlers
    {
        void (*willRotate)(MirelViewControllerBase*, int32_t to, double duration) = nullptr;
        void (*didRotate)(MirelViewControllerBase*, int32_t from) = nullptr;
        void (*willTransition)(MirelViewControllerBase*, Mirel::Host::Size, Mirel::Host::TransitionCoordinator*) = nullptr;
    };
    static const RotationHandlers& InstalledRotationHandlers();
    // Forgets them (for tests that change the system version).
    static void UninstallRotationHandlersForTesting();
};

class MirelDefaultViewController : public MirelViewControllerBase
{
public:
    int32_t SupportedInterfaceOrientations() const override;
};

class MirelPortraitOnlyViewController : public MirelViewControllerBase
{
public:
    int32_t SupportedInterfaceOrientations() const override { return 1 << 1; }
    void ViewWillAppear(bool animated) override;
};

class MirelPortraitUpsideDownOnlyViewController : public MirelViewControllerBase
{
public:
    int32_t SupportedInterfaceOrientations() const override { return 1 << 2; }
    void ViewWillAppear(bool animated) override;
};

class MirelLandscapeLeftOnlyViewController : public MirelViewControllerBase
{
public:
    int32_t SupportedInterfaceOrientations() const override { return 1 << 4; }
    void ViewWillAppear(bool animated) override;
};

class MirelLandscapeRightOnlyViewController : public MirelViewControllerBase
{
public:
    int32_t SupportedInterfaceOrientations() const override { return 1 << 3; }
    void ViewWillAppear(bool animated) override;
};

// The status bar as the information property list sets it: hidden unless "UIStatusBarHidden" is
// false; style 1 (light content) for the two black styles, else 0.
bool StatusBarHiddenFromInfo(const Mirel::Host::InfoPlist& info);
int32_t StatusBarStyleFromInfo(const Mirel::Host::InfoPlist& info);
