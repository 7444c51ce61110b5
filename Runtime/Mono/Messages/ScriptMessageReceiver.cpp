#include "Runtime/Mono/Messages/ScriptMessageReceiver.h"

namespace
{
IScriptMessageReceiver* s_Receiver = nullptr;
}

IScriptMessageReceiver* GetScriptMessageReceiver()
{
    return s_Receiver;
}

void SetScriptMessageReceiver(IScriptMessageReceiver* receiver)
{
    s_Receiver = receiver;
}

bool DeliverMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    return s_Receiver != nullptr && s_Receiver->SendMessageToScripts(gameObject, methodName, argument);
}
