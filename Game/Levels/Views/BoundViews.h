#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/LevelState/ViewProviders.h"

// Views whose visibility follows a level-flow dependency: shown while the provider's record holds
// at least one item, or while the flow's flag is set. Main thread only.
namespace Game
{

class ItemCollectionView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ItemCollectionView, Tarnwell::UIView, "Game", "ItemCollectionView")
    ItemCollectionView() : UIView() {}

    MIREL_FIELD_F(Ref<ItemListProvider>, provider, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class LevelFlagView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelFlagView, Tarnwell::UIView, "Game", "LevelFlagView")
    LevelFlagView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelFlagProvider>, flagSource, Mirel::ScriptRuntime::kFieldPrivate);

    // An enumerable declaration: the base's, then the flag.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<LevelFlagView> self);
};

} // namespace Game
