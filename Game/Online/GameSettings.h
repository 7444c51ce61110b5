#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The game's settings object as the shop reads it: the catalogue of currency packs and unlocks,
// whose prices the purchase handler copies from the store. Injected by type. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// A pack of in-game currency sold in the store.
class CurrencyPackRecord final : public System::Object
{
    MIREL_CLASS(CurrencyPackRecord, System::Object, "Game", "CurrencyPackRecord")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, ProductId);
    MIREL_FIELD(double, Price) = 0.0;
    MIREL_FIELD(Ref<System::String>, PriceText);
    MIREL_FIELD(Ref<System::String>, CurrencyCode);
    // The currency granted.
    MIREL_FIELD(int32_t, Amount) = 0;
};

// A one-time unlock sold in the store.
class UnlockRecord final : public System::Object
{
    MIREL_CLASS(UnlockRecord, System::Object, "Game", "UnlockRecord")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, ProductId);
    MIREL_FIELD(double, Price) = 0.0;
    MIREL_FIELD(Ref<System::String>, PriceText);
    MIREL_FIELD(Ref<System::String>, CurrencyCode);
};

class GameSettings final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(GameSettings, Tarnwell::InjectableBehaviour, "Game", "GameSettings")
    using PackList = System::Collections::Generic::List<Ref<CurrencyPackRecord>>;
    using UnlockList = System::Collections::Generic::List<Ref<UnlockRecord>>;

    MIREL_FIELD(Ref<PackList>, CurrencyPacks) = PackList::New();
    MIREL_FIELD(Ref<UnlockList>, Unlocks) = UnlockList::New();

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
