#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/GameNames.h"
#include "Game/Online/OnlineNames.h"

#include <string>

// The store-page settings: the kind of store whose page the game links to (0 to 6), or
// GameNames::kNoStorePageKind where there is none, and the game's id in each of the seven stores.
// OpenRatePage and OpenStorePage open the configured store's rating or product page through the
// engine's URL opener; the rate button calls the first and the rating dialog reads the kind. The id
// comes from configuration, so it is percent-escaped before it joins the page's fixed prefix: it
// can neither leave the page's path nor change the address. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class StorePageLinks final : public Tarnwell::SingletonComponent<StorePageLinks>
{
    MIREL_CLASS(StorePageLinks, Tarnwell::SingletonComponent<StorePageLinks>, "Game.Online", "StorePageLinks")

    static constexpr int32_t kStoreCount = OnlineNames::kStorePageStoreCount;
    // Store 5's ids are either a bundle identifier, which holds this marker, or a ten-character
    // product id, which does not; each form has its own page.
    static constexpr const char* kBundleMarker = OnlineNames::kStore5BundleMarker;
    static constexpr const char* kUnknownStoreWarning = OnlineNames::kUnknownRateStoreWarning;
    static constexpr const char* kUnknownProductStoreWarning = OnlineNames::kUnknownProductStoreWarning;

    MIREL_FIELD(int32_t, selectedStoreKind) = GameNames::kNoStorePageKind;
    // The game's id in stores 0 to 6, in the form each store gives it.
    MIREL_FIELD(Ref<System::String>, storeId0);
    MIREL_FIELD(Ref<System::String>, storeId1);
    MIREL_FIELD(Ref<System::String>, storeId2);
    MIREL_FIELD(Ref<System::String>, storeId3);
    MIREL_FIELD(Ref<System::String>, storeId4);
    MIREL_FIELD(Ref<System::String>, storeId5);
    MIREL_FIELD(Ref<System::String>, storeId6);

    // The store's id with surrounding white space trimmed; none for a store outside 0 to 6 or an
    // unset id.
    Ref<System::String> GetStoreId(int32_t store);
    // The singleton's rating page of its selected store; nothing without the singleton.
    static void OpenRatePage();
    // Nothing when the store's id is empty or unset.
    void OpenRatePageFor(int32_t store);
    // The store's rating prefix followed by the id, opened; a store outside 0 to 6 is warned of and
    // opens nothing.
    static void OpenRateUrl(int32_t store, Ref<System::String> id);
    MIREL_METHOD(GetStoreId)
    MIREL_METHOD(OpenRatePage)
    MIREL_METHOD(OpenRatePageFor)
    MIREL_METHOD(OpenRateUrl)

    // The same for the product pages, with their own warning.
    static void OpenStorePage();
    void OpenStorePageFor(int32_t store);
    static void OpenStoreUrl(int32_t store, Ref<System::String> id);
    MIREL_METHOD(OpenStorePage)
    MIREL_METHOD(OpenStorePageFor)
    MIREL_METHOD(OpenStoreUrl)

    // The id with every byte of its UTF-8 form outside letters, digits and "-._~" written as %XX.
    static std::string EscapeId(const std::string& id);
};

} // namespace Game::Online
