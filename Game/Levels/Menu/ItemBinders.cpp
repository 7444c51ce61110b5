/*
 * Turns the record held by an item context, or the player's profile, into label text or a sprite.
 * The GetText overrides only compute a string, while the picture binders fetch their image when
 * declaring dependencies and write to it on each change. Context-based binders go through RecordOf
 * first, so an empty context becomes a null record that each handles in its own way.
 */
#include "Game/Levels/Menu/ItemBinders.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<System::String> Decimal(int32_t value)
{
    return Text(std::to_string(value).c_str());
}

Ref<System::String> EmptyText()
{
    return Text("");
}

// The context's record, or null when it holds none.
template <class Context>
auto RecordOf(const Ref<Context>& context)
{
    // The default-constructed value is a null reference of the record's own type, which gives both
    // branches one type. The context itself must not be null.
    return context->get_HasValue() ? context->get_Value() : decltype(context->get_Value())();
}
} // namespace

Ref<System::String> ProfileCurrencyText::GetText(Ref<Persistence::PlayerProfile> profile)
{
    // Null, unlike an empty string, means no new text, so a zero currency is not shown before
    // loading.
    if (profile.IsNull() || !profile->get_IsLoaded())
        return nullptr;
    return Decimal(profile->get_Currency());
}

Ref<System::String> WorldPriceText::GetText(Ref<WorldItemContext> context)
{
    Ref<WorldRecord> world = RecordOf(context);
    if (world.IsNull())
        return EmptyText();
    // The third figure of the world's row.
    return Decimal(world->get_Definition()->budget);
}

Ref<System::String> WorldTitleText::GetText(Ref<WorldItemContext> context, Ref<LocalizationService> localization)
{
    Ref<WorldRecord> world = RecordOf(context);
    if (world.IsNull())
        return EmptyText();
    // Tested before numberOnly, so with both set the full title appears in capitals.
    if (upperCase)
        return world->Title(localization)->ToUpperInvariant();
    if (numberOnly)
        return world->get_NumberText();
    return world->Title(localization);
}

Ref<System::String> WorldStarsText::GetText(Ref<WorldItemContext> context)
{
    Ref<WorldRecord> world = RecordOf(context);
    if (world.IsNull())
        return Text(kNoWorldText);
    // 7 stars earned of 30 gives "7/30".
    return System::String::Concat(Decimal(world->get_EarnedStars()), Text(kSeparator),
                                  Decimal(world->get_AvailableStars()));
}

Ref<System::String> LevelBestScoreText::GetText(Ref<LevelItemContext> context)
{
    Ref<LevelRecord> level = RecordOf(context);
    if (level.IsNull())
        return Text(kNoLevelText);
    return Decimal(level->get_BestScore());
}

Ref<System::String> AdsOfferText::GetText(Ref<LocalizationService> localization,
                                          Ref<Persistence::PlayerProfile> profile,
                                          Ref<Levels::GameStartup> configuration)
{
    // The profile is read only when advertisements are enabled; with them disabled the ad-free key
    // is chosen whatever the player owns.
    const bool withAds = configuration->adsEnabled && !profile->get_AdFree();
    return localization->GetText(Text(withAds ? kWithAdsKey : kAdFreeKey));
}

// --- Pictures ---

Ref<Tarnwell::DependencySet> WorldPictureBinder::DeclareDependencies()
{
    // Stored before the context is injected, since OnDependenciesChanged writes to it without a
    // check.
    image = GetComponent<ME::UI::Image>();
    Ref<InjectableBehaviour> self(this);
    return Combine2(Empty(), Inject<WorldItemContext>(self, context));
}

void WorldPictureBinder::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    Ref<WorldRecord> world = RecordOf(context);
    if (world.IsNull())
        return;
    // World numbers start at 1: world 3 shows pictures[2].
    image->set_sprite((*pictures)[world->get_Number() - 1]);
}

Ref<Tarnwell::DependencySet> LevelPictureBinder::DeclareDependencies()
{
    image = GetComponent<ME::UI::Image>();
    Ref<InjectableBehaviour> self(this);
    return Combine2(Empty(), Inject<LevelItemContext>(self, context));
}

void LevelPictureBinder::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    Ref<LevelRecord> level = RecordOf(context);
    if (level.IsNull())
        return;
    Ref<ME::Sprite> match;
    // A missing list or no matching name leaves match null, which clears the sprite, so a reused
    // item does not keep another level's picture. Entries are checked for being alive before their
    // name is read, and the first of several equal names wins.
    if (!pictures.IsNull())
        for (const Ref<ME::Sprite>& picture : *pictures)
            if (ME::EngineObjectIsAlive(Ref<ME::Object>(picture.Get())) &&
                System::String::Equals(picture->get_name(), level->get_Id()))
            {
                match = picture;
                break;
            }
    image->set_sprite(match);
}

} // namespace Game
