#include "Game/UI/Scaling/SizeOverflowToggle.h"

namespace Game
{

void SizeOverflowToggle::OnRectTransformDimensionsChange()
{
    UIBehaviour::OnRectTransformDimensionsChange();
    dirty = true;
}

void SizeOverflowToggle::Update()
{
    if (!dirty)
        return;
    // Equal heights count as overflowing: only a measured rectangle strictly lower fits.
    target->SetActive(measuredRect->get_rect().RectGetHeight() < referenceRect->get_rect().RectGetHeight());
    dirty = false;
}

} // namespace Game
