/*
 * Maps a provider's current state to a view's visibility. Each view adds its provider to the base
 * view's dependencies. On a change it lets the base react first, then reads the provider and
 * passes the result to SetVisible.
 */
#include "Game/Levels/Views/BoundViews.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{
using Tarnwell::DependencySet;
using Tarnwell::InjectableBehaviour;
using Tarnwell::OptionalBool;

// --- ItemCollectionView ---

Ref<DependencySet> ItemCollectionView::DeclareDependencies()
{
    Ref<DependencySet> own = UIView::DeclareDependencies();
    return Combine2(own, Inject<ItemListProvider>(Ref<InjectableBehaviour>(this), provider));
}

void ItemCollectionView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    // A provider that is not ready leaves the visibility as it was; a ready one without a record
    // raises the exception below.
    if (!IsDependencyReady(Ref<InjectableBehaviour>(provider.Get())))
        return;
    Ref<ItemListRecord> record = provider->GetCurrent();
    if (record.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    SetVisible(OptionalBool::Of(!record->items.IsNull() && record->items->Count() > 0));
}

// --- LevelFlagView ---

Ref<System::Collections::IEnumerator> LevelFlagView::Declare(Ref<LevelFlagView> self)
{
    // The qualified name calls the base version directly. An unqualified call would return to the
    // override, which creates this routine again.
    Ref<DependencySet> own = self->UIView::DeclareDependencies();
    co_yield InjectableBehaviour::Combine2(
        own, InjectableBehaviour::Inject<LevelFlagProvider>(Ref<InjectableBehaviour>(self.Get()), self->flagSource));
}

Ref<DependencySet> LevelFlagView::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = Declare(Ref<LevelFlagView>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void LevelFlagView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (flagSource.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    SetVisible(OptionalBool::Of(flagSource->get_Flag()));
}

} // namespace Game
