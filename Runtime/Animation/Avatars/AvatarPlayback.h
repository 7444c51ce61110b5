#pragma once

// The frame buffer an animator records into and plays back from: per frame its avatar memory and
// its controller memory, each as a relocatable image in a 16-aligned block of exactly the image's
// size, and the frame's time. Unbounded, or a ring of a fixed number of frames. Owned by one
// animator; main thread, never while the animator's jobs run.

#include "Runtime/Veltrin/Avatar/AvatarRecords.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AvatarPlayback
{
public:
    // One recorded frame; a ring's records not yet written hold no images.
    struct Frame
    {
        void* avatarImage = nullptr;
        size_t avatarSize = 0;
        void* controllerImage = nullptr;
        size_t controllerSize = 0;
        float time = 0.0f;
    };

    // What FindFrame gives back; both images null when nothing was recorded.
    struct FoundFrame
    {
        const void* avatarImage = nullptr;
        size_t avatarSize = 0;
        const void* controllerImage = nullptr;
        size_t controllerSize = 0;
        float time = 0.0f;
    };

    // -1: no recording is possible; 0: every frame is appended; n >= 1: a ring of n frames.
    static constexpr int32_t kNoRecording = -1;
    static constexpr int32_t kUnbounded = 0;

    explicit AvatarPlayback(MemoryLabel label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Drops every frame and starts over with the capacity; a ring holds exactly that many records.
    void SetCapacity(int32_t capacity);
    // Appends or overwrites one frame: time 0 for the first, else the cursor frame's time plus the
    // delta. Warns and records nothing without capacity or when a block cannot be had.
    void RecordFrame(const veltrin::AvatarMemory& avatar, const veltrin::animation::ControllerMemory* controller,
                     float deltaTime);
    // The first frame later than the time in ring order, else the newest; moves the cursor to it.
    // Nothing recorded: no images, time 0, cursor left alone.
    FoundFrame FindFrame(float time);
    // -1 while the cursor is -1.
    float GetCurrentFrameTime() const;
    float GetLastFrameTime() const;

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetLastIndex() const { return m_LastIndex; }
    int32_t GetCursor() const { return m_Cursor; }
    const std::vector<Frame>& GetFrames() const { return m_Frames; }

private:
    int32_t Next(int32_t index) const { return m_Capacity >= 1 ? (index + 1) % m_Capacity : index + 1; }
    void Release(Frame& frame);
    void ReleaseAll();
    // A block of the bytes' size holding a copy of them; null when the allocation failed.
    void* CopyToBlock(const uint8_t* bytes, size_t size);

    std::vector<Frame> m_Frames;
    int32_t m_Capacity = kNoRecording;
    int32_t m_StartIndex = -1;
    int32_t m_LastIndex = -1;
    int32_t m_Cursor = -1;
    veltrin::memory::VeltrinAllocator m_Allocator;
};
