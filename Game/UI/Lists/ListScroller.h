#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The scroll component of a list: brings an item, numbered from 1, into view. This form only
// remembers the item last asked for and how often one was asked for; scrolling the content
// belongs to the screens that use it. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ListScroller : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ListScroller, Tarnwell::InjectableBehaviour, "Game", "ListScroller")
    ListScroller() : InjectableBehaviour() {}

    // 0 until an item is asked for.
    MIREL_FIELD_F(int32_t, shownItem, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, requestCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    int32_t get_ShownItem() { return shownItem; }
    int32_t get_RequestCount() { return requestCount; }
    MIREL_METHOD(get_ShownItem)
    MIREL_METHOD(get_RequestCount)

    void ShowItem(int32_t item)
    {
        shownItem = item;
        ++requestCount;
    }
    MIREL_METHOD(ShowItem)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
