/*
 * Keeps at most one loading indicator in g_Indicator, made and shown by ShowActivityIndicator and
 * taken out of its parent by HideActivityIndicator before it is destroyed.
 */
#include "Classes/UI/ActivityIndicator.h"

#include "Classes/DisplayManager.h"

#include <memory>

using Mirel::Host::Size;

namespace
{
std::unique_ptr<ActivityIndicator> g_Indicator;
} // namespace

void ActivityIndicator::show(Mirel::Host::View* parent)
{
    _parent = parent;
    if (parent != nullptr)
        parent->AddSubview(this);
    StartAnimating();
    LayoutSubviews();
}

void ActivityIndicator::LayoutSubviews()
{
    if (_parent == nullptr)
        return;
    // The parent's origin is added, so the result is in the coordinates that origin uses: a parent
    // at 0 and 320 wide puts a 37 wide indicator at 160 - 18.5 = 141.5.
    origin = {_parent->origin.x + _parent->bounds.width / 2.0f - bounds.width / 2.0f,
              _parent->origin.y + _parent->bounds.height / 2.0f - bounds.height / 2.0f};
}

void ShowActivityIndicator(Mirel::Host::View* parent, int32_t style)
{
    if (g_Indicator != nullptr || style < 0)
        return;
    g_Indicator = std::make_unique<ActivityIndicator>(style);
    // The size must be set before show, whose layout centres by it.
    g_Indicator->bounds = style == 0 ? Size{37.0f, 37.0f} : Size{20.0f, 20.0f};
    g_Indicator->contentScaleFactor = ScreenScaleFactor(Mirel::Host::GetMainScreen());
    g_Indicator->show(parent);
}

void HideActivityIndicator()
{
    if (g_Indicator == nullptr)
        return;
    g_Indicator->StopAnimating();
    g_Indicator->RemoveFromSuperview();
    g_Indicator.reset();
}

ActivityIndicator* GetActivityIndicator()
{
    return g_Indicator.get();
}
