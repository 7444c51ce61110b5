#include "Runtime/Player/CoroutineWaits.h"

#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"

namespace
{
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
    // The player has no downloads yet: a yielded download resumes its coroutine next frame.
    .downloadCallWhenDone = nullptr,
    .downloadPolling = nullptr,
};
} // namespace

void InstallCoroutineWaitHooks()
{
    SetCoroutineWaitHooks(&kHooks);
}
