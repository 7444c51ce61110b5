/*
 * Raycasts the event system at a screen point and counts the hits that the tag filter accepts. The
 * event data, result list and filter are kept between calls, so each call overwrites the last
 * one's results.
 */
#include "Game/UI/Input/PointerOverUiCheck.h"

#include <cstring>

namespace Game
{
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;

namespace
{
bool IsUntagged(ES::RaycastResult result)
{
    Ref<ME::GameObject> hit = result.get_gameObject();
    // A hit whose object is gone counts as untagged, as does one with a null tag below.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(hit.Get())))
        return true;
    Ref<System::String> tag = hit->get_tag();
    return tag.IsNull() || std::strcmp(tag->ToUTF8().c_str(), PointerOverUiCheck::kIgnoredTag) != 0;
}
} // namespace

bool PointerOverUiCheck::IsPointerOverUi(ME::Vector2 position)
{
    Ref<ES::EventSystem> current = ES::EventSystem::get_current();
    if (current.IsNull())
        return false;
    if (pointerData.IsNull())
        pointerData = ES::PointerEventData::New(current);
    else
        pointerData->Reset();
    if (raycastResults.IsNull())
        raycastResults = ResultList::New();
    if (untaggedFilter.IsNull())
        untaggedFilter = ResultFilter::Bind<&IsUntagged>();

    pointerData->set_position(position);
    current->RaycastAll(pointerData, raycastResults);
    const int32_t count = raycastResults->get_Count();
    if (count < 2)
        return false;
    int32_t untagged = 0;
    for (int32_t i = 0; i < count; ++i)
        untagged += untaggedFilter->Invoke(raycastResults->get_Item(i)) ? 1 : 0;
    // Three hits of which one is ignored leave 2 and give true; two hits of which one is ignored
    // leave 1 and give false.
    return untagged > 1;
}

} // namespace Game
