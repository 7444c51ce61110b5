/*
 * Records an animator's state as memory images with a time each and finds them again by time, in a
 * growing list or a ring. The start index, last index and cursor are all -1 until the first frame
 * is kept. RecordFrame takes the new time from the frame at the cursor, which FindFrame also
 * moves. The images belong to the frames, so what FindFrame returns stays valid only until that
 * frame is overwritten or all frames are dropped.
 */
#include "Runtime/Animation/Avatars/AvatarPlayback.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Veltrin/BlobImage.h"

#include <cstring>

namespace
{
constexpr const char* kFrameAllocationFailed = "Could not record Animator. Frame allocation has failed.";
} // namespace

AvatarPlayback::AvatarPlayback(MemoryLabel label)
    : m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    ReleaseAll();
}

void AvatarPlayback::Release(Frame& frame)
{
    if (frame.avatarImage != nullptr)
        m_Allocator.Deallocate(frame.avatarImage);
    if (frame.controllerImage != nullptr)
        m_Allocator.Deallocate(frame.controllerImage);
    // Clearing the record makes a second Release of it harmless.
    frame = Frame();
}

void AvatarPlayback::ReleaseAll()
{
    for (Frame& frame : m_Frames)
        Release(frame);
    m_Frames.clear();
}

void AvatarPlayback::SetCapacity(int32_t capacity)
{
    ReleaseAll();
    // Anything below -1 counts as no recording, so -5 becomes -1.
    m_Capacity = capacity < kNoRecording ? kNoRecording : capacity;
    m_StartIndex = -1;
    m_LastIndex = -1;
    m_Cursor = -1;
    // A ring is sized up front because RecordFrame assigns to its slots by index; the unbounded
    // list grows by appending.
    if (m_Capacity >= 1)
        m_Frames.resize(size_t(m_Capacity));
}

void* AvatarPlayback::CopyToBlock(const uint8_t* bytes, size_t size)
{
    void* block = m_Allocator.Allocate(size, 16);
    if (block != nullptr)
        std::memcpy(block, bytes, size);
    return block;
}

void AvatarPlayback::RecordFrame(const veltrin::AvatarMemory& avatar,
                                 const veltrin::animation::ControllerMemory* controller, float deltaTime)
{
    if (m_Capacity == kNoRecording)
    {
        MIREL_LOG_WARNING("%s", kFrameAllocationFailed);
        return;
    }
    Frame frame;
    // Read before the cursor advances. While the start index is -1 the cursor is too, so no frame
    // may be indexed.
    frame.time = m_StartIndex == -1 ? 0.0f : m_Frames[size_t(m_Cursor)].time + deltaTime;

    dynamic_array<uint8_t> image(kMemDynamicArray);
    veltrin::WriteAvatarMemoryImage(avatar, image);
    frame.avatarSize = image.size();
    frame.avatarImage = CopyToBlock(image.data(), image.size());
    if (controller != nullptr && frame.avatarImage != nullptr)
    {
        dynamic_array<uint8_t> controllerImage(kMemDynamicArray);
        veltrin::WriteControllerMemoryImage(*controller, controllerImage);
        frame.controllerSize = controllerImage.size();
        frame.controllerImage = CopyToBlock(controllerImage.data(), controllerImage.size());
    }
    // A frame that lost a block is not kept: the buffer's indices stay as they were.
    if (frame.avatarImage == nullptr || (controller != nullptr && frame.controllerImage == nullptr))
    {
        Release(frame);
        MIREL_LOG_WARNING("%s", kFrameAllocationFailed);
        return;
    }

    // In a ring of 3, the fourth frame moves the cursor from 2 to 0, meets the start there and
    // pushes the start to 1, which drops the oldest frame. The very first frame takes both from -1
    // to 0.
    m_Cursor = Next(m_Cursor);
    if (m_Cursor == m_StartIndex || m_StartIndex == -1)
        m_StartIndex = Next(m_StartIndex);
    m_LastIndex = m_Cursor;
    if (m_Capacity == kUnbounded)
        m_Frames.push_back(frame);
    else
    {
        // The slot may still own the images of the frame being overwritten.
        Release(m_Frames[size_t(m_Cursor)]);
        m_Frames[size_t(m_Cursor)] = frame;
    }
}

AvatarPlayback::FoundFrame AvatarPlayback::FindFrame(float time)
{
    FoundFrame found;
    if (m_StartIndex == -1)
        return found;
    // In a full ring this equals the start index, so the loop tests only after its first step;
    // testing first would visit no frame.
    const int32_t end = Next(m_LastIndex);
    int32_t index = m_StartIndex;
    int32_t result = m_LastIndex;
    do
    {
        // Strictly later: with frames at 0, 0.1 and 0.2, asking for 0.1 gives 0.2, and asking for
        // 5 runs through and keeps the newest.
        if (m_Frames[size_t(index)].time > time)
        {
            result = index;
            break;
        }
        index = Next(index);
    } while (index != end);
    m_Cursor = result;
    const Frame& frame = m_Frames[size_t(result)];
    found.avatarImage = frame.avatarImage;
    found.avatarSize = frame.avatarSize;
    found.controllerImage = frame.controllerImage;
    found.controllerSize = frame.controllerSize;
    found.time = frame.time;
    return found;
}

float AvatarPlayback::GetCurrentFrameTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_Cursor)].time;
}

float AvatarPlayback::GetLastFrameTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[size_t(m_LastIndex)].time;
}
