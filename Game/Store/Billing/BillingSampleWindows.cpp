/*
 * Draws two sample store windows and books the purchases made in them. Start loads the stored
 * values. Each OnGUI pass draws the buttons, then takes at most one pending purchase id and has
 * BillingBridge deliver its details to OnPurchaseResult, which changes the field on screen and the
 * preference behind it together. A button press only sends a request through Buy; no value changes
 * until a completed result comes back. The helpers at the top serve both windows, so layout and
 * counting stay the same in each.
 */
#include "Game/Store/Billing/BillingSampleWindows.h"

#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/Math/Rect.h"

namespace Game::Store::Billing
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// Written under ownedKey once the product is bought; a stored value other than this one, such as
// the 0 of an unset key, reads as not owned.
constexpr int32_t kOwnedValue = 1;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void Buy(bool consumable, const char* requestText, const Ref<System::String>& title,
         const Ref<System::String>& description, const Ref<System::String>& productId)
{
    Ref<PurchaseRequest> request = SR::New<PurchaseRequest>();
    // Boxed because the field holds an object and null means absent; a boxed false still counts as
    // given. The order number, quantity, payload and category stay absent.
    request->consumable = SR::Box(consumable);
    request->requestText = Text(requestText);
    request->productId = productId;
    request->name = title;
    request->description = description;
    BillingBridge::Purchase(request);
}

// The box, the first two buy buttons and their values, common to both windows.
void DrawFirstTwo(const Ref<System::String>* product1, const Ref<System::String>* product2, int32_t count, bool owned)
{
    ME::GUI::Box(ME::RectCtor(10.0f, 10.0f, 180.0f, 430.0f), Text(BillingSampleWindow::kTitle));
    // Button draws and also answers true on the pass in which it is clicked, so one click sends
    // one request.
    if (ME::GUI::Button(ME::RectCtor(30.0f, 40.0f, 140.0f, 60.0f), product1[0]))
        Buy(true, BillingSampleWindow::kFirstRequest, product1[0], product1[1], product1[2]);
    ME::GUI::Label(ME::RectCtor(30.0f, 110.0f, 60.0f, 20.0f), Text(BillingSampleWindow::kCountCaption));
    ME::GUI::Label(ME::RectCtor(100.0f, 110.0f, 40.0f, 20.0f), SR::Box(count)->ToString());
    if (ME::GUI::Button(ME::RectCtor(30.0f, 140.0f, 140.0f, 60.0f), product2[0]))
        Buy(false, BillingSampleWindow::kSecondRequest, product2[0], product2[1], product2[2]);
    ME::GUI::Label(ME::RectCtor(30.0f, 210.0f, 60.0f, 20.0f), Text(BillingSampleWindow::kOwnedCaption));
    ME::GUI::Label(ME::RectCtor(100.0f, 210.0f, 40.0f, 20.0f),
                   Text(owned ? BillingSampleWindow::kYes : BillingSampleWindow::kNo));
}

// Compares the product id only; the callers have already turned away null results and those not
// completed.
bool IsCompletedPurchaseOf(const Ref<PurchaseResult>& result, const Ref<System::String>& productId)
{
    return System::String::Equals(result->productId, productId);
}

// The stored counter plus one, stored back.
int32_t RaiseCounter(const Ref<System::String>& key)
{
    // Counts from the stored value, not from a window's field, so a raise made by another window
    // under the same key is kept: 4 stored gives 5, whatever this window shows.
    const int32_t value = ME::PlayerPrefs::GetInt(key) + 1;
    ME::PlayerPrefs::SetInt(key, value);
    return value;
}
} // namespace

void BillingSampleWindow::Start()
{
    count = ME::PlayerPrefs::GetInt(counterKey, 0);
    owned = ME::PlayerPrefs::GetInt(ownedKey) == kOwnedValue;
    credits = ME::PlayerPrefs::GetInt(creditKey);
}

void BillingSampleWindow::OnGUI()
{
    // DrawFirstTwo and Buy rely on this order: title, description, product id.
    const Ref<System::String> product1[] = {firstTitle, firstDescription, firstProductId};
    const Ref<System::String> product2[] = {secondTitle, secondDescription, secondProductId};
    DrawFirstTwo(product1, product2, count, owned);
    if (ME::GUI::Button(ME::RectCtor(30.0f, 310.0f, 140.0f, 60.0f), thirdTitle))
        Buy(true, kThirdRequest, thirdTitle, thirdDescription, thirdProductId);
    ME::GUI::Label(ME::RectCtor(30.0f, 400.0f, 60.0f, 20.0f), Text(kCreditsCaption));
    ME::GUI::Label(ME::RectCtor(100.0f, 400.0f, 40.0f, 20.0f), SR::Box(credits)->ToString());
    // One id per pass, so three pending purchases need three passes. Ids start above 0; anything
    // lower means that none is waiting.
    const int32_t pending = BillingBridge::NextPendingPurchase();
    if (pending > 0)
        BillingBridge::Deliver(pending, PurchaseResultCallback::Bind<&BillingSampleWindow::OnPurchaseResult>(
                                            Ref<BillingSampleWindow>(this)));
}

void BillingSampleWindow::OnPurchaseResult(Ref<PurchaseResult> result)
{
    if (result.IsNull() || result->status != PurchaseResult::kCompleted)
        return;
    if (IsCompletedPurchaseOf(result, firstProductId))
        count = RaiseCounter(counterKey);
    else if (IsCompletedPurchaseOf(result, secondProductId))
    {
        // Writing this twice changes nothing, unlike the counter, which goes up with each
        // completed result.
        owned = true;
        ME::PlayerPrefs::SetInt(ownedKey, kOwnedValue);
    }
    else if (IsCompletedPurchaseOf(result, thirdProductId))
    {
        // Adds the purchased quantity: 10 stored and a quantityText of "5" give 15. A text that is
        // no number raises its error here, before the field or the preference changes.
        credits = ME::PlayerPrefs::GetInt(creditKey) + result->get_Quantity();
        ME::PlayerPrefs::SetInt(creditKey, credits);
    }
}

void BillingSampleWindowLite::Start()
{
    count = ME::PlayerPrefs::GetInt(counterKey, 0);
    owned = ME::PlayerPrefs::GetInt(ownedKey) == kOwnedValue;
}

void BillingSampleWindowLite::OnGUI()
{
    const Ref<System::String> product1[] = {firstTitle, firstDescription, firstProductId};
    const Ref<System::String> product2[] = {secondTitle, secondDescription, secondProductId};
    DrawFirstTwo(product1, product2, count, owned);
    const int32_t pending = BillingBridge::NextPendingPurchase();
    if (pending > 0)
        BillingBridge::Deliver(pending, PurchaseResultCallback::Bind<&BillingSampleWindowLite::OnPurchaseResult>(
                                            Ref<BillingSampleWindowLite>(this)));
}

// Works as in the full window, but without a credits branch: a completed purchase of another
// product changes nothing here.
void BillingSampleWindowLite::OnPurchaseResult(Ref<PurchaseResult> result)
{
    if (result.IsNull() || result->status != PurchaseResult::kCompleted)
        return;
    if (IsCompletedPurchaseOf(result, firstProductId))
        count = RaiseCounter(counterKey);
    else if (IsCompletedPurchaseOf(result, secondProductId))
    {
        owned = true;
        ME::PlayerPrefs::SetInt(ownedKey, kOwnedValue);
    }
}

} // namespace Game::Store::Billing
