#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/ItemContexts.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Graphics/Sprite.h"
#include "ScriptAPI/UI/Image.h"

// The binders of the menus' world and level items: labels and pictures that show one figure of the
// record the nearest item context holds, rewritten whenever the context gets another record or its
// record changes. A label whose context holds no record shows its fixed fallback text. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using WorldTextBase = Tarnwell::UITextBinding<WorldItemContext>;
using LevelTextBase = Tarnwell::UITextBinding<LevelItemContext>;
using SpriteList = System::Collections::Generic::List<Ref<MirelEngine::Sprite>>;

// The world's unlock price in decimal; empty without a world.
class WorldPriceText : public WorldTextBase
{
    MIREL_CLASS(WorldPriceText, WorldTextBase, "Game", "WorldPriceText")
    Ref<System::String> GetText(Ref<WorldItemContext> context) override;
    MIREL_METHOD(GetText)
};

// The world's title, or its number alone; empty without a world. upperCase wins over numberOnly.
using WorldTitleTextBase = Tarnwell::UITextBinding2<WorldItemContext, LocalizationService>;
class WorldTitleText : public WorldTitleTextBase
{
    MIREL_CLASS(WorldTitleText, WorldTitleTextBase, "Game", "WorldTitleText")
    MIREL_FIELD(bool, upperCase) = false;
    MIREL_FIELD(bool, numberOnly) = false;
    Ref<System::String> GetText(Ref<WorldItemContext> context, Ref<LocalizationService> localization) override;
    MIREL_METHOD(GetText)
};

// Earned and available stars of the world, "earned/available"; the fallback without a world.
class WorldStarsText : public WorldTextBase
{
    MIREL_CLASS(WorldStarsText, WorldTextBase, "Game", "WorldStarsText")
    static constexpr const char* kSeparator = "/";
    static constexpr const char* kNoWorldText = "-/-";
    Ref<System::String> GetText(Ref<WorldItemContext> context) override;
    MIREL_METHOD(GetText)
};

// The currency the player holds, from the profile, in decimal; the label stays as it is until the
// profile has loaded. Rewritten at every change of the profile, so a purchase shows at once.
using ProfileTextBase = Tarnwell::UITextBinding<Persistence::PlayerProfile>;
class ProfileCurrencyText : public ProfileTextBase
{
    MIREL_CLASS(ProfileCurrencyText, ProfileTextBase, "Game", "ProfileCurrencyText")
    Ref<System::String> GetText(Ref<Persistence::PlayerProfile> profile) override;
    MIREL_METHOD(GetText)
};

// The level's best score in decimal; the fallback without a level.
class LevelBestScoreText : public LevelTextBase
{
    MIREL_CLASS(LevelBestScoreText, LevelTextBase, "Game", "LevelBestScoreText")
    static constexpr const char* kNoLevelText = "-";
    Ref<System::String> GetText(Ref<LevelItemContext> context) override;
    MIREL_METHOD(GetText)
};

// The offer of the ads screen: the with-ads text while the game shows advertisements and the player
// has not bought them away, else the ad-free text.
using AdsOfferTextBase = Tarnwell::UITextBinding3<LocalizationService, Persistence::PlayerProfile, Levels::GameStartup>;
class AdsOfferText : public AdsOfferTextBase
{
    MIREL_CLASS(AdsOfferText, AdsOfferTextBase, "Game", "AdsOfferText")
    static constexpr const char* kAdFreeKey = "AdsOfferAdFree";
    static constexpr const char* kWithAdsKey = "AdsOfferWithAds";
    Ref<System::String> GetText(Ref<LocalizationService> localization, Ref<Persistence::PlayerProfile> profile,
                                Ref<Levels::GameStartup> configuration) override;
    MIREL_METHOD(GetText)
};

// The picture of the world: pictures[number - 1]; a number beyond the list raises
// ArgumentOutOfRangeException. Without a world the image keeps its sprite.
class WorldPictureBinder : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldPictureBinder, Tarnwell::InjectableBehaviour, "Game", "WorldPictureBinder")
    WorldPictureBinder() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<MirelEngine::UI::Image>, image, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldItemContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<SpriteList>, pictures);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// The picture of the level: the first of pictures named by the level's id, none when no name
// matches. Without a level the image keeps its sprite.
class LevelPictureBinder : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelPictureBinder, Tarnwell::InjectableBehaviour, "Game", "LevelPictureBinder")
    LevelPictureBinder() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<MirelEngine::UI::Image>, image, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<SpriteList>, pictures);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
