#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <string>

// The game's side of a web game portal's API, for a game hosted in the portal's web page: it runs
// the host page's script functions through the engine's external evaluation and receives the
// page's answers as messages on its own object. The queries answer with what the page told last;
// the answer to the call each makes arrives later. Calls made before the page's API has answered
// are dropped. One instance: a second one removes its own object on wake-up. Texts joined into a
// page script are quoted as script string literals, so an item id or a name cannot end the literal
// and run script of its own. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class WebPortalApi final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WebPortalApi, MirelEngine::MonoBehaviour, "Game.Online", "WebPortalApi")
    WebPortalApi() : MirelEngine::MonoBehaviour() {}

    using TextCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    MIREL_STATIC_FIELD(bool, isGuest);
    MIREL_STATIC_FIELD(Ref<System::String>, userName);
    MIREL_STATIC_FIELD(Ref<System::String>, userId);
    MIREL_STATIC_FIELD(Ref<System::String>, itemList);
    MIREL_STATIC_FIELD(Ref<System::String>, secondItemList);
    MIREL_STATIC_FIELD(Ref<TextCallback>, purchaseCallback);
    MIREL_STATIC_FIELD_F(Ref<WebPortalApi>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    // The page's API has answered.
    MIREL_FIELD(bool, ready) = false;

    // The kept instance while it exists, else a new object carrying a new one.
    static Ref<WebPortalApi> get_Instance();
    static bool IsReady();
    static bool IsGuest();
    static Ref<System::String> GetUserName();
    static Ref<System::String> GetUserId();
    // The lists split at ","; an empty or missing list gives an empty array.
    static Ref<TextArray> GetItems();
    static Ref<TextArray> GetSecondItems();
    static void OpenPortalFunction();
    static void SubmitStatistic(Ref<System::String> name, int32_t value);
    // The callback stays set for every later result.
    static void Purchase(Ref<System::String> itemId, Ref<TextCallback> callback);
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(IsReady)
    MIREL_METHOD(IsGuest)
    MIREL_METHOD(GetUserName)
    MIREL_METHOD(GetUserId)
    MIREL_METHOD(GetItems)
    MIREL_METHOD(GetSecondItems)
    MIREL_METHOD(OpenPortalFunction)
    MIREL_METHOD(SubmitStatistic)
    MIREL_METHOD(Purchase)

    // The function alone without an argument, else the function called with the argument quoted.
    void Call(Ref<System::String> function, Ref<System::String> argument);
    MIREL_METHOD(Call)

    // The page's answers.
    void OnApiInitialized(Ref<System::String> error);
    // "<id>|<name>": a non-zero decimal id signs the player in under the name, id 0 makes a guest
    // (the name may then be left out). Any other form is refused with an error line and changes
    // nothing but the readiness.
    void OnUserInfo(Ref<System::String> text);
    void SetGuest(Ref<System::String> value);
    void OnUserName(Ref<System::String> value) { userName = value; }
    void OnUserId(Ref<System::String> value) { userId = value; }
    void OnItems(Ref<System::String> value) { itemList = value; }
    void OnSecondItems(Ref<System::String> value) { secondItemList = value; }
    void OnPurchaseResult(Ref<System::String> result);
    void OnLog(Ref<System::String> text);
    MIREL_METHOD(OnApiInitialized)
    MIREL_METHOD(OnUserInfo)
    MIREL_METHOD(SetGuest)
    MIREL_METHOD(OnUserName)
    MIREL_METHOD(OnUserId)
    MIREL_METHOD(OnItems)
    MIREL_METHOD(OnSecondItems)
    MIREL_METHOD(OnPurchaseResult)
    MIREL_METHOD(OnLog)

    void Awake();
    void Start();
    MIREL_METHOD(Awake)
    MIREL_METHOD(Start)

    // The page's "<id>|<name>" user info: true for a decimal 32-bit id followed by one "|" and a
    // name without "|", or the id 0 alone; the parts are handed out.
    static bool ParseUserInfo(const std::u16string& text, int32_t& id, std::u16string& idText, std::u16string& name);

    // The text as a single-quoted script string literal: every character but letters, digits,
    // space and "_.,:-" is written as a \uXXXX escape.
    static std::string QuoteForScript(const std::u16string& text);
};

} // namespace Game::Online
