/*
 * Connects the shop's controls to the catalogue records in the game settings and to the
 * PurchaseHandler. A ShopCatalogueItem resolves its ProductId to a record; the price text formats
 * that record's price each frame, and the product button turns the record back into an id for Buy.
 * What the handler then reports, an error, a busy flag or a delivery, returns through the state
 * components, which share one key in KeyedValues, and through the error text. Injected references
 * can be null at first, so the lookups and state setters test them before use.
 */
#include "Game/Store/PurchaseControls.h"

#include "ScriptAPI/Core/Debug.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Online/GameSettings.h"
#include "Game/Store/InAppStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Game::Store
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}
} // namespace

Ref<Tarnwell::DependencySet> ShopCatalogueItem::DeclareDependencies()
{
    return Combine1(Inject<Game::GameSettings>(Ref<Tarnwell::InjectableBehaviour>(this), Settings));
}

// Resolves the record anew on each call, so a late price or a changed language shows up without an
// event. No item, no record and the price "-" all give an empty string, never null.
Ref<System::String> ShopItemPriceText::PriceText()
{
    Ref<System::Object> record = item.IsNull() ? Ref<System::Object>() : item->GetShopItem();
    Ref<System::String> price;
    if (Ref<Game::CurrencyPackRecord> pack = SR::RefCast<Game::CurrencyPackRecord>(record); !pack.IsNull())
        price = pack->PriceText;
    else if (Ref<Game::UnlockRecord> unlock = SR::RefCast<Game::UnlockRecord>(record); !unlock.IsNull())
        price = unlock->PriceText;
    if (price.IsNull() || System::String::Equals(price, Text("-")))
        return Text("");
    return FormatForLanguage(price, localization.IsNull() ? nullptr : localization->get_CurrentLanguage());
}

Ref<System::String> ShopItemPriceText::FormatForLanguage(Ref<System::String> storeText, Ref<System::String> language)
{
    const std::string code = language.IsNull() ? std::string() : language->ToUTF8();
    // The first two letters decide, so "DE" and "de-AT" count as well; the size test guards the
    // reads of a shorter code.
    const bool german = code.size() >= 2 && (code[0] == 'd' || code[0] == 'D') && (code[1] == 'e' || code[1] == 'E');
    const std::string text = storeText.IsNull() ? std::string() : storeText->ToUTF8();
    if (!german || std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return storeText;
    double amount = 0.0;
    Ref<System::String> currency;
    PriceTextParser::Parse(storeText, amount, currency);
    // Rounding to whole cents absorbs binary error, as 0.99 * 100 need not be exactly 99. The
    // clamp keeps a minus sign out of both the quotient and the remainder.
    const long long cents = std::llround(std::max(amount, 0.0) * 100.0);
    const std::string digits = std::to_string(cents / 100);
    std::string shown;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A point goes where a multiple of three digits is left: for "1234567" at i = 1 and i = 4.
        // Without i > 0, "123" would start with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            shown += '.';
        shown += digits[i];
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ",%02lld", cents % 100);
    shown += fraction;
    const std::string symbol = currency.IsNull() ? std::string() : currency->ToUTF8();
    if (!symbol.empty() && symbol != PriceTextParser::kDefaultCurrency)
        shown += " " + symbol;
    return Ref<System::String>(System::String::New(shown.c_str(), shown.size()));
}

Ref<Tarnwell::DependencySet> ShopItemPriceText::DeclareDependencies()
{
    item = GetComponentInParent<ShopCatalogueItem>();
    label = GetComponent<ME::UI::Text>();
    return Combine2(Empty(), InjectWithFallback<Game::LocalizationService>(Ref<InjectableBehaviour>(this), localization,
                                                                           nullptr, false));
}

// Recomputes the price every frame but writes the label just when the text differs.
void ShopItemPriceText::Update()
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(label.Get())))
        return;
    Ref<System::String> price = PriceText();
    Ref<System::String> shown = label->get_text();
    if (shown.IsNull() || !System::String::Equals(shown, price))
        label->set_text(price);
}

// The first match wins, so a later record with the same id is not reached. The loop conditions
// test the list for null before reading Count().
Ref<System::Object> ShopCatalogueItem::GetShopItem()
{
    if (Settings.IsNull())
        return nullptr;
    Ref<Game::GameSettings::PackList> packs = Settings->CurrencyPacks;
    for (int32_t i = 0; !packs.IsNull() && i < packs->Count(); ++i)
        if (!(*packs)[i].IsNull() && System::String::Equals((*packs)[i]->ProductId, ProductId))
            return Ref<System::Object>((*packs)[i]);
    Ref<Game::GameSettings::UnlockList> unlocks = Settings->Unlocks;
    for (int32_t i = 0; !unlocks.IsNull() && i < unlocks->Count(); ++i)
        if (!(*unlocks)[i].IsNull() && System::String::Equals((*unlocks)[i]->ProductId, ProductId))
            return Ref<System::Object>((*unlocks)[i]);
    return nullptr;
}

// --- Buttons ---------------------------------------------------------------------------------

Ref<Tarnwell::DependencySet> ProductPurchaseButton::DeclareDependencies()
{
    return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<PurchaseHandler>(Ref<Tarnwell::InjectableBehaviour>(this), Handler));
}

Ref<System::String> ProductPurchaseButton::ProductIdOf(Ref<System::Object> item)
{
    if (Ref<Game::CurrencyPackRecord> pack = SR::RefCast<Game::CurrencyPackRecord>(item); !pack.IsNull())
        return pack->ProductId;
    if (Ref<Game::UnlockRecord> unlock = SR::RefCast<Game::UnlockRecord>(item); !unlock.IsNull())
        return unlock->ProductId;
    return nullptr;
}

// Looks the source up at click time. A missing source throws, while a source without a record
// passes a null id to Buy.
void ProductPurchaseButton::OnClick()
{
    Ref<ShopItemSource> source = SR::RefCast<ShopItemSource>(
        Ref<System::Object>(get_gameObject()->GetComponent(SR::TypeOf<ShopItemSource>()).GetObject()));
    if (source.IsNull())
        SR::ThrowNullReference();
    Handler->Buy(ProductIdOf(source->GetShopItem()));
}

Ref<Tarnwell::DependencySet> AdFreePurchaseButton::DeclareDependencies()
{
    Ref<Tarnwell::InjectableBehaviour> self(this);
    return Combine3(CachedComponentBehaviour::DeclareDependencies(), Inject<PurchaseHandler>(self, Handler),
                    Inject<Game::GameSettings>(self, Settings));
}

void AdFreePurchaseButton::OnDependenciesChanged()
{
    CachedComponentBehaviour::OnDependenciesChanged();
    // An Item that is already set, by hand or by an earlier call, is kept. Without settings the
    // search waits for a later change and logs nothing.
    if (!Item.IsNull() || Settings.IsNull())
        return;
    Ref<Game::GameSettings::UnlockList> unlocks = Settings->Unlocks;
    for (int32_t i = 0; i < unlocks->Count(); ++i)
        if (!(*unlocks)[i].IsNull() &&
            System::String::Equals((*unlocks)[i]->ProductId, Text(PurchaseHandler::kAdFreeProductId)))
        {
            Item = (*unlocks)[i];
            return;
        }
    ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNoItem)), Ref<ME::Object>(this));
}

void AdFreePurchaseButton::OnClick()
{
    if (Item.IsNull())
        SR::ThrowNullReference();
    Handler->Buy(Item->ProductId);
}

Ref<Tarnwell::DependencySet> PurchaseErrorDismissButton::DeclareDependencies()
{
    return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<PurchaseHandler>(Ref<Tarnwell::InjectableBehaviour>(this), Handler));
}

void PurchaseErrorDismissButton::OnClick()
{
    Handler->ClearError();
}

// --- States ----------------------------------------------------------------------------------

Ref<Tarnwell::DependencySet> PurchaseStateSetter::DeclareDependencies()
{
    Ref<Tarnwell::InjectableBehaviour> self(this);
    return Combine2(Inject<PurchaseHandler>(self, Handler), Inject<Tarnwell::KeyedValues>(self, States));
}

// Claims the key when it is empty and releases it when it holds this setter's own value. With an
// error message and an empty key it writes "PurchaseError"; a call after the message is cleared
// writes "" again. While the key holds "PurchaseBusy", the error setter leaves it alone.
void PurchaseStateSetter::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // Must come before Shown(), whose overrides dereference Handler untested.
    if (!IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(Handler.Get())) ||
        !IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(States.Get())))
        return;
    const Ref<System::String> key = Text(ShopStates::kKey);
    const Ref<System::String> own = Text(StateValue());
    const Ref<System::String> empty = Text("");
    const bool shown = Shown();
    if (States->Matches(key, empty) && shown)
        States->SetValue(key, own);
    else if (States->Matches(key, own) && !shown)
        States->SetValue(key, empty);
}

Ref<System::String> PurchaseErrorText::GetText(Ref<PurchaseHandler> handler)
{
    Ref<System::String> message = handler->get_ErrorMessage();
    return message.IsNull() ? Text("") : message;
}

Ref<Tarnwell::DependencySet> PurchaseDeliveredState::DeclareDependencies()
{
    Ref<Tarnwell::InjectableBehaviour> self(this);
    return Combine2(Inject<Tarnwell::KeyedValues>(self, States), Inject<PurchaseHandler>(self, Handler));
}

void PurchaseDeliveredState::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // Dependencies can change repeatedly; comparing with subscribedTo avoids a second subscription
    // to the same handler, which would run OnDelivered twice.
    if (Handler.IsNull() || subscribedTo.Get() == Handler.Get())
        return;
    // Bound once and kept, so that OnDisableEx removes the same handler object that was added
    // here.
    if (onDelivered.IsNull())
        onDelivered =
            InAppStore::ResultHandler::Bind<&PurchaseDeliveredState::OnDelivered>(Ref<PurchaseDeliveredState>(this));
    Handler->add_ProductDelivered(onDelivered);
    subscribedTo = Handler;
}

// The handler may be gone before this component is disabled, hence the alive test. Clearing
// subscribedTo lets a later OnDependenciesChanged subscribe again.
void PurchaseDeliveredState::OnDisableEx()
{
    InjectableBehaviour::OnDisableEx();
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(subscribedTo.Get())))
        subscribedTo->remove_ProductDelivered(onDelivered);
    subscribedTo = nullptr;
}

void PurchaseDeliveredState::OnDelivered(Ref<StoreProduct> product, Ref<PurchaseResult>)
{
    if (product.IsNull() || States.IsNull())
        return;
    // The first entry with the product's id wins. Unlike the setters above, this writes without
    // looking at the key, so it replaces a busy or error value; a product without an entry changes
    // nothing.
    for (int32_t i = 0; i < Entries->Count(); ++i)
    {
        Ref<DeliveredStateEntry> entry = (*Entries)[i];
        if (!entry.IsNull() && System::String::Equals(entry->ProductId, product->Id))
        {
            States->SetValue(Text(ShopStates::kKey), entry->StateName);
            return;
        }
    }
}

} // namespace Game::Store
