#pragma once

// The loading activity indicator that spins over the launch splash while the engine loads, one at
// a time, centred in the view it is shown in. Main thread.
#include "Platform/Host/HostImages.h"

#include <cstdint>

// The loading indicator; a negative style shows nothing, a second show while one exists neither.
class ActivityIndicator : public Mirel::Host::ActivityIndicatorView
{
public:
    explicit ActivityIndicator(int32_t style) : ActivityIndicatorView(style) {}
    void show(Mirel::Host::View* parent);
    // Centred in its parent.
    void LayoutSubviews() override;
    Mirel::Host::View* parent() const { return _parent; }

private:
    Mirel::Host::View* _parent = nullptr;
};

void ShowActivityIndicator(Mirel::Host::View* parent, int32_t style);
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();
