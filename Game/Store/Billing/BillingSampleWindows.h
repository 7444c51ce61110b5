/*
 * Declares two GUI components with the same cycle: Start reads the preferences, OnGUI draws the
 * fields and asks for one pending purchase, and OnPurchaseResult writes field and preference. Both
 * send their requests and fetch their results through BillingBridge. Their default product ids and
 * preference keys are equal, so the two windows work on the same stored values, though each keeps
 * its own copy in its fields.
 */
#pragma once

#include "Game/Store/Billing/BillingBridge.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The billing plug-in's two sample store windows (immediate-mode GUI): buy buttons for three (or
// two) products and the values their purchases raise, kept in the player preferences. The game
// never opens them. Each GUI pass ends by taking one pending purchase and asking for its details.
// Main thread.
namespace Game::Store::Billing
{
using Mirel::ScriptRuntime::Ref;

// The full window, with a third product whose purchase adds a quantity to the credits.
class BillingSampleWindow final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BillingSampleWindow, MirelEngine::MonoBehaviour, "Game.Store.Billing", "BillingSampleWindow")
    static constexpr const char* kTitle = "Billing sample";
    static constexpr const char* kCountCaption = "Bought";
    static constexpr const char* kOwnedCaption = "Owned";
    static constexpr const char* kCreditsCaption = "Credits";
    static constexpr const char* kYes = "yes";
    static constexpr const char* kNo = "no";
    // Sent as the request's requestText, one for each buy button, so a request shows which button
    // made it.
    static constexpr const char* kFirstRequest = "sample-buy-1";
    static constexpr const char* kSecondRequest = "sample-buy-2";
    static constexpr const char* kThirdRequest = "sample-buy-3";

    MIREL_FIELD(Ref<System::String>, firstTitle) = Text("Coins");
    MIREL_FIELD(Ref<System::String>, firstDescription) = Text("A bag of coins");
    // Results are matched to products by these ids. They must differ from each other, since the
    // first match wins.
    MIREL_FIELD(Ref<System::String>, firstProductId) = Text("sample.coins");
    MIREL_FIELD(Ref<System::String>, secondTitle) = Text("Unlock");
    MIREL_FIELD(Ref<System::String>, secondDescription) = Text("Unlocks the full game");
    MIREL_FIELD(Ref<System::String>, secondProductId) = Text("sample.unlock");
    MIREL_FIELD(Ref<System::String>, thirdTitle) = Text("Credits");
    MIREL_FIELD(Ref<System::String>, thirdDescription) = Text("A pack of credits");
    MIREL_FIELD(Ref<System::String>, thirdProductId) = Text("sample.credits");
    // Preference keys. Changing one leaves the value stored under the old key unread.
    MIREL_FIELD(Ref<System::String>, counterKey) = Text("SampleBoughtCount");
    MIREL_FIELD(Ref<System::String>, ownedKey) = Text("SampleOwned");
    MIREL_FIELD(Ref<System::String>, creditKey) = Text("SampleCredits");
    // Copies for drawing, loaded in Start and renewed by this window's own results; a change made
    // elsewhere shows after the next Start or result for that value.
    MIREL_FIELD(int32_t, count) = 0;
    MIREL_FIELD(bool, owned) = false;
    MIREL_FIELD(int32_t, credits) = 0;

    void Start();
    void OnGUI();
    // Completed purchases of the window's products raise their values; anything else is ignored.
    void OnPurchaseResult(Ref<PurchaseResult> result);
    MIREL_METHOD(Start)
    MIREL_METHOD(OnGUI)
    MIREL_METHOD(OnPurchaseResult)

private:
    // The field initialisers above can call it although it is declared below them, as default
    // member initialisers see the whole class.
    static Ref<System::String> Text(const char* text) { return Ref<System::String>(System::String::New(text)); }
};

// The short window: two products and no credits.
class BillingSampleWindowLite final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BillingSampleWindowLite, MirelEngine::MonoBehaviour, "Game.Store.Billing", "BillingSampleWindowLite")
    MIREL_FIELD(Ref<System::String>, firstTitle) = Text("Coins");
    MIREL_FIELD(Ref<System::String>, firstDescription) = Text("A bag of coins");
    MIREL_FIELD(Ref<System::String>, firstProductId) = Text("sample.coins");
    MIREL_FIELD(Ref<System::String>, secondTitle) = Text("Unlock");
    MIREL_FIELD(Ref<System::String>, secondDescription) = Text("Unlocks the full game");
    MIREL_FIELD(Ref<System::String>, secondProductId) = Text("sample.unlock");
    // The same key as in the full window, so both raise one counter.
    MIREL_FIELD(Ref<System::String>, counterKey) = Text("SampleBoughtCount");
    MIREL_FIELD(Ref<System::String>, ownedKey) = Text("SampleOwned");
    MIREL_FIELD(int32_t, count) = 0;
    MIREL_FIELD(bool, owned) = false;

    void Start();
    void OnGUI();
    // Takes up completed purchases of the two products; other results are ignored.
    void OnPurchaseResult(Ref<PurchaseResult> result);
    MIREL_METHOD(Start)
    MIREL_METHOD(OnGUI)
    MIREL_METHOD(OnPurchaseResult)

private:
    static Ref<System::String> Text(const char* text) { return Ref<System::String>(System::String::New(text)); }
};

} // namespace Game::Store::Billing
