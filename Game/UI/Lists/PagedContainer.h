#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// A container of pages, one shown at a time, pages numbered from 1. This form only remembers the
// page last asked for and tells its dependants; how the page is laid out and brought into view
// belongs to the screens that use it. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PagedContainer : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PagedContainer, Tarnwell::InjectableBehaviour, "Game", "PagedContainer")
    PagedContainer() : InjectableBehaviour() {}

    // 0 until a page is asked for.
    MIREL_FIELD_F(int32_t, currentPage, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    int32_t get_CurrentPage() { return currentPage; }
    MIREL_METHOD(get_CurrentPage)

    // Notifies only a change of page.
    void ShowPage(int32_t page)
    {
        if (page == currentPage)
            return;
        currentPage = page;
        NotifyChanged();
    }
    MIREL_METHOD(ShowPage)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
