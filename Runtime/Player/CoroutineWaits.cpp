#include "Runtime/Player/CoroutineWaits.h"

#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Network/Web/WWW.h"

namespace
{
// The cast is unchecked, so the pointer must have been made from an AsyncOperation pointer.
AsyncOperation& Operation(void* operation)
{
    return *static_cast<AsyncOperation*>(operation);
}

const CoroutineWaitHooks kHooks = {
    .operationIsDone = [](void* operation) { return Operation(operation).IsDone(); },
    .operationHasCallback = [](void* operation) { return Operation(operation).HasCoroutineCallback(); },
    .operationSetCallback =
        [](void* operation, CoroutineWaitHooks::Continue continueFunction, Object* behaviour, void* record,
           CoroutineWaitHooks::Cleanup cleanup) {
            Operation(operation).SetCoroutineCallback(continueFunction, behaviour, record, cleanup);
        },
    .operationRetain = [](void* operation) { Operation(operation).Retain(); },
    .operationRelease = [](void* operation) { Operation(operation).Release(); },
    .downloadCallWhenDone =
        [](void* download, CoroutineWaitHooks::Continue continueFunction, Object* behaviour, void* record,
           CoroutineWaitHooks::Cleanup cleanup) {
            WWW::CallWhenDone(static_cast<WWW*>(download), continueFunction, behaviour, record, cleanup);
        },
    .downloadPolling = &WWW::PollDone,
};
} // namespace

void InstallCoroutineWaitHooks()
{
    // Passes the table's address, which stays valid because the table has static storage.
    SetCoroutineWaitHooks(&kHooks);
}
