/*
 * Builds the menu's list of worlds and supplies level lists to other menu views. WorldListView
 * keeps a handler on the registry's Built event while enabled, and each build replaces all its
 * items; the page is chosen separately, after the items exist. LevelListSource and LevelQueries
 * create no objects: they pass on the registry's levels, whole or filtered to those with replays.
 */
#include "Game/Levels/Menu/WorldListView.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Progress/ItemContexts.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// The list is taken by value so that the suspended coroutine holds its own reference; a reference
// parameter could outlive the caller's variable between two steps.
Ref<System::Collections::IEnumerator> WalkLevelsWithReplays(Ref<LevelRegistry::LevelList> levels)
{
    if (levels.IsNull())
        co_return;
    for (int32_t i = 0; i < levels->Count(); ++i)
    {
        Ref<LevelRecord> level = (*levels)[i];
        // Null entries are skipped as well. For levels with 2, 0 and 1 replay entries the walk
        // yields the first and the third.
        if (!level.IsNull() && level->get_ReplayEntries()->Count() > 0)
            co_yield Ref<System::Object>(level.GetObject());
    }
}
} // namespace

// --- WorldListView ---

WorldListView::WorldListView() : InjectableBehaviour()
{
    // Bound once and kept, so that OnDisableEx removes the same delegate that OnEnableEx added.
    onBuilt = BuiltHandler::Bind<&WorldListView::Rebuild>(Ref<WorldListView>(this));
}

Ref<Tarnwell::DependencySet> WorldListView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<LevelRegistry>(self, levelRegistry), Inject<PagedContainer>(self, pageView));
}

void WorldListView::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // The event covers builds that happen from now on; the readiness test after it covers a build
    // finished earlier, whose event this view did not hear.
    levelRegistry->add_Built(onBuilt);
    if (levelRegistry->get_IsReady())
        Rebuild();
    // Comes after Rebuild so that the page is chosen among the new items. A later Built event runs
    // Rebuild alone and does not call this.
    ShowSelectedPage();
}

void WorldListView::OnDisableEx()
{
    // The registry may be destroyed before this view is disabled, and then there is nothing to
    // unsubscribe from.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(levelRegistry.Get())))
        levelRegistry->remove_Built(onBuilt);
    InjectableBehaviour::OnDisableEx();
}

void WorldListView::Rebuild()
{
    // Collected first: destroying a child while walking the container would shift the walk.
    const int32_t childCount = container->get_childCount();
    auto children = System::Collections::Generic::List<Ref<ME::Transform>>::New();
    for (int32_t i = 0; i < childCount; ++i)
        children->Add(container->GetChild(i));
    // Immediate destruction empties the container before the new items go in, so old and new never
    // stand side by side.
    for (const Ref<ME::Transform>& child : *children)
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(child.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(child->get_gameObject().Get()), false);

    Ref<LevelRegistry::WorldList> worlds = levelRegistry->get_Worlds();
    // The old items are already gone at this point, so a registry without a world list leaves the
    // container empty.
    if (worlds.IsNull())
        return;
    // One batch: the items wake together once every world has its item.
    Tarnwell::NestingCounterToken scope = Tarnwell::NestingCounter::Enter();
    // Closed by hand on both paths, so that a failure while making an item still ends the batch
    // before the exception travels on.
    try
    {
        for (int32_t i = 0; i < worlds->Count(); ++i)
        {
            Ref<WorldRecord> world = (*worlds)[i];
            Ref<ME::GameObject> item =
                Tarnwell::GameObjectHelpers::Instantiate(itemPrefab, container,
                                                         Tarnwell::GameObjectHelpers::OptionalVector3(),
                                                         Tarnwell::GameObjectHelpers::OptionalQuaternion(),
                                                         Tarnwell::GameObjectHelpers::OptionalVector3(),
                                                         world->get_Id(), Tarnwell::SpawnActivation::LikeTemplate);
            Ref<WorldItemContext> context = item->GetComponent<WorldItemContext>();
            if (context.IsNull())
            {
                ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(
                                                          System::String::Concat(System::String::New(kNoContextWarning),
                                                                                 itemPrefab->get_name())),
                                                      Ref<ME::Object>(this));
                // The warned item remains as a child without a world, and the worlds after it are
                // still built.
                continue;
            }
            // Set before the batch closes, so the item finds its world when it wakes.
            context->SetNow(world);
        }
    }
    catch (...)
    {
        scope.Dispose();
        throw;
    }
    scope.Dispose();
}

void WorldListView::ShowSelectedPage()
{
    Ref<WorldRecord> selected = levelRegistry->get_SelectedWorld();
    // Page numbers start at 1, so 1 is the first page.
    pageView->ShowPage(selected.IsNull() ? 1 : selected->get_Number());
}

// --- LevelListSource ---

Ref<Tarnwell::DependencySet> LevelListSource::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(ValueBase::DeclareDependencies(), Inject<LevelRegistry>(self, levelRegistry));
}

Ref<LevelRegistry::LevelList> LevelListSource::Compute()
{
    if (!levelRegistry->get_IsReady())
        return nullptr;
    return levelRegistry->get_Levels();
}

// --- LevelQueries ---

Ref<System::Collections::IEnumerable> LevelQueries::LevelsWithReplays(Ref<LevelRegistry> registry)
{
    // Checked here rather than in the walk, so a null registry fails at the call and not at the
    // first step of the enumeration.
    if (registry.IsNull())
        SR::ThrowNullReference();
    // The level list is fetched now but filtered later: a list the registry switches to afterwards
    // is not seen, while replay entries added before the walk reaches a level are.
    return SR::MakeEnumerable<&WalkLevelsWithReplays>(registry->get_Levels());
}

} // namespace Game
