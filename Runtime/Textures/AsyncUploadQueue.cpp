#include "Runtime/Textures/AsyncUploadQueue.h"

#include "Runtime/GfxDevice/GfxDevice.h"

bool AsyncUploadQueue::IsRequestDone(const AsyncUploadQueue&, const Request& request, int32_t stamp)
{
    return request.completionStamp != stamp;
}

void AsyncUploadQueue::ProcessUploads(AsyncUploadQueue&, GfxDevice&, int32_t, int32_t)
{
    // Empty: nothing is queued.
}

AsyncUploadQueue& GetAsyncUploadQueue()
{
    static AsyncUploadQueue s_Queue;
    return s_Queue;
}

void InstallAsyncUploadQueue()
{
    static const AsyncUploadHooks s_Hooks = {
        [](GfxDevice& device, int32_t timeSliceMs, int32_t budget) {
            AsyncUploadQueue::ProcessUploads(GetAsyncUploadQueue(), device, timeSliceMs, budget);
        },
        [](const void* request, int32_t stamp) {
            // A request the device is handed without one is no upload to wait for.
            return request == nullptr ||
                   AsyncUploadQueue::IsRequestDone(GetAsyncUploadQueue(),
                                                   *static_cast<const AsyncUploadQueue::Request*>(request), stamp);
        },
    };
    SetAsyncUploadHooks(&s_Hooks);
}
