#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/GameNames.h"

// The store-page settings, as far as the rating dialog reads them: the kind of store whose page the
// game links to (0 to 6), or GameNames::kNoStorePageKind where there is none. The links themselves
// come with the rate button. Main thread.
namespace Game::Online
{

class StorePageLinks final : public Tarnwell::SingletonComponent<StorePageLinks>
{
    MIREL_CLASS(StorePageLinks, Tarnwell::SingletonComponent<StorePageLinks>, "Game.Online", "StorePageLinks")

    MIREL_FIELD(int32_t, selectedStoreKind) = GameNames::kNoStorePageKind;
};

} // namespace Game::Online
