#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Store/PurchaseHandler.h"
#include "ScriptAPI/UI/Text.h"

// The shop's purchase controls over the purchase handler: the buy buttons, the error text and its
// dismiss button, and the setters of the shop's one state key (empty while nothing is shown): the
// error state and the busy state each write only when the key is empty or holds their own value,
// so neither replaces the other; the delivered state switches to a configured state when a given
// product is delivered. Main thread.

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game::Store
{

// The shop's state key and its values.
struct ShopStates
{
    static constexpr const char* kKey = "ShopState";
    static constexpr const char* kError = "PurchaseError";
    static constexpr const char* kBusy = "PurchaseBusy";
};

// What a product button shows: a currency pack or an unlock record (Game/Online/GameSettings.h).
class ShopItemSource
{
    MIREL_INTERFACE(ShopItemSource, "Game.Store", "ShopItemSource")
    virtual Ref<System::Object> GetShopItem() = 0;
    MIREL_METHOD(GetShopItem)

protected:
    ~ShopItemSource() = default;
};

// The catalogue record of ProductId, a currency pack before an unlock, as the shop's item beside a
// product button; null while the settings are not injected or list no such record.
class ShopCatalogueItem final : public Tarnwell::InjectableBehaviour, public ShopItemSource
{
    MIREL_CLASS(ShopCatalogueItem, Tarnwell::InjectableBehaviour, "Game.Store", "ShopCatalogueItem")
    MIREL_IMPLEMENTS(ShopItemSource)
    MIREL_FIELD(Ref<System::String>, ProductId);
    MIREL_FIELD_F(Ref<Game::GameSettings>, Settings, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    Ref<System::Object> GetShopItem() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(GetShopItem)
};

// The price the store gives the catalogue record of the ShopCatalogueItem above it, on the text
// beside it, written as the game's language writes a price: empty until the store's product data
// are in (and for a store without prices, whose price reads "-"). Looked at every frame: the
// purchase handler fills the record without telling, and the language may change.
class ShopItemPriceText final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ShopItemPriceText, Tarnwell::InjectableBehaviour, "Game.Store", "ShopItemPriceText")
    ShopItemPriceText() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<ShopCatalogueItem>, item, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    // The store's price text as the language (a code such as "de") writes it: German has a decimal
    // comma, points between thousands and the currency behind ("1.234,56 €", "0,99 $"); the other
    // languages keep the store's text, as does a text without a number.
    static Ref<System::String> FormatForLanguage(Ref<System::String> storeText, Ref<System::String> language);
    MIREL_METHOD(FormatForLanguage)

    Ref<System::String> PriceText();
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Update();
    MIREL_METHOD(PriceText)
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Update)
};

// Buys the item of the ShopItemSource component beside it.
class ProductPurchaseButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ProductPurchaseButton, Tarnwell::CachedComponentBehaviour, "Game.Store",
                                    "ProductPurchaseButton")
    ProductPurchaseButton() : CachedComponentBehaviour() {}
    MIREL_FIELD_F(Ref<PurchaseHandler>, Handler, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)

    // The first field of either record kind; null for anything else.
    static Ref<System::String> ProductIdOf(Ref<System::Object> item);
};

class AdFreePurchaseButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdFreePurchaseButton, Tarnwell::CachedComponentBehaviour, "Game.Store",
                                    "AdFreePurchaseButton")
    AdFreePurchaseButton() : CachedComponentBehaviour() {}
    static constexpr const char* kNoItem = "The shop has no ad-free unlock.";
    MIREL_FIELD_F(Ref<PurchaseHandler>, Handler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::GameSettings>, Settings, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<Game::UnlockRecord>, Item);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(OnClick)
};

class PurchaseErrorDismissButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PurchaseErrorDismissButton, Tarnwell::CachedComponentBehaviour, "Game.Store",
                                    "PurchaseErrorDismissButton")
    PurchaseErrorDismissButton() : CachedComponentBehaviour() {}
    MIREL_FIELD_F(Ref<PurchaseHandler>, Handler, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// The two state setters share their rule; each names its value and the handler's condition.
class PurchaseStateSetter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PurchaseStateSetter, Tarnwell::InjectableBehaviour, "Game.Store", "PurchaseStateSetter")
    MIREL_FIELD_F(Ref<PurchaseHandler>, Handler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, States, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)

protected:
    virtual const char* StateValue() = 0;
    virtual bool Shown() = 0;
};

class PurchaseErrorState final : public PurchaseStateSetter
{
    MIREL_CLASS(PurchaseErrorState, PurchaseStateSetter, "Game.Store", "PurchaseErrorState")

protected:
    const char* StateValue() override { return ShopStates::kError; }
    bool Shown() override { return !System::String::IsNullOrEmpty(Handler->get_ErrorMessage()); }
};

class PurchaseBusyState final : public PurchaseStateSetter
{
    MIREL_CLASS(PurchaseBusyState, PurchaseStateSetter, "Game.Store", "PurchaseBusyState")

protected:
    const char* StateValue() override { return ShopStates::kBusy; }
    bool Shown() override { return Handler->get_IsBusy(); }
};

// The handler's error message; empty without one.
class PurchaseErrorText final : public Tarnwell::UITextBinding<PurchaseHandler>
{
    MIREL_CLASS(PurchaseErrorText, Tarnwell::UITextBinding<PurchaseHandler>, "Game.Store", "PurchaseErrorText")
    Ref<System::String> GetText(Ref<PurchaseHandler> handler) override;
    MIREL_METHOD(GetText)
};

class DeliveredStateEntry final : public System::Object
{
    MIREL_CLASS(DeliveredStateEntry, System::Object, "Game.Store", "DeliveredStateEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, ProductId);
    MIREL_FIELD(Ref<System::String>, StateName);
};

class PurchaseDeliveredState final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PurchaseDeliveredState, Tarnwell::InjectableBehaviour, "Game.Store", "PurchaseDeliveredState")
    using EntryList = System::Collections::Generic::List<Ref<DeliveredStateEntry>>;
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, States, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PurchaseHandler>, Handler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<EntryList>, Entries) = EntryList::New();
    MIREL_FIELD_F(Ref<InAppStore::ResultHandler>, onDelivered, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PurchaseHandler>, subscribedTo, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    void OnDisableEx() override;
    void OnDelivered(Ref<StoreProduct> product, Ref<PurchaseResult> result);
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDelivered)
};

} // namespace Game::Store
