#pragma once

#include <cstdint>

class GfxDevice;

// The queue of texture and mesh uploads the device runs a time slice of every frame. Nothing
// streams its data asynchronously yet, so the queue stays empty and every request is done.
// The device's thread.
class AsyncUploadQueue
{
public:
    struct Request
    {
        // Changes when the request completes.
        int32_t completionStamp = 0;
    };

    // True when the request's completion stamp differs from stamp.
    static bool IsRequestDone(const AsyncUploadQueue& queue, const Request& request, int32_t stamp);
    // Runs queued uploads within the time slice.
    static void ProcessUploads(AsyncUploadQueue& queue, GfxDevice& device, int32_t timeSliceMs, int32_t budget);
};

AsyncUploadQueue& GetAsyncUploadQueue();
// Lets the device run the queue (graphics start-up).
void InstallAsyncUploadQueue();
