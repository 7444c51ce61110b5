/*
 * Keeps an operation alive by counting references and resumes the one coroutine that may wait on
 * it. SetCoroutineCallback stores a continuation, and either InvokeCoroutineCallback or
 * CleanCoroutineCallback takes it out again and runs its clean-up.
 */
#include "Runtime/Loading/AsyncOperation.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"

void AsyncOperation::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the call, so 1 is subtracted again: a count of 1 gives 0
    // and deletes. The acquire half lets the deleting thread see what the other holders wrote.
    const int32_t left = m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    MIREL_ASSERT(left >= 0);
    if (left == 0)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* owner, void* userData,
                                          CleanupCallback cleanup)
{
    m_CoroutineCallback = callback;
    // Kept as an ID rather than a pointer, so that an owner destroyed meanwhile is found missing
    // when the callback is due.
    m_CoroutineOwner = owner != nullptr ? owner->GetInstanceID() : 0;
    m_CoroutineUserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCoroutineCallback()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared first, so that a continuation that yields this operation again cannot see itself.
    const CoroutineCallback callback = m_CoroutineCallback;
    const CleanupCallback cleanup = m_CleanupCallback;
    void* userData = m_CoroutineUserData;
    const InstanceID ownerID = m_CoroutineOwner;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (Object* owner = DereferenceInstanceID(ownerID))
        callback(owner, userData);
    // Runs even when the owner is gone, since userData still has to be cleaned up.
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CleanCoroutineCallback()
{
    if (m_CoroutineCallback == nullptr)
        return;
    const CleanupCallback cleanup = m_CleanupCallback;
    void* userData = m_CoroutineUserData;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}

void SetOperationPriorityFromScript(AsyncOperation& operation, int32_t priority)
{
    if (priority < 0)
    {
        LogMessage("Priority can't be set to negative value", 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        priority = 0;
    }
    operation.SetPriority(priority);
}
