// The recorded rendering commands that cameras and lights run at their rendering events, and the
// lists of them an owner keeps by event.
#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <cstddef>
#include <cstdint>

// Rendering command buffers: recorded lists of drawing commands that cameras and lights run at their events.

class Texture;

// Where a recorded command draws or reads: an explicit texture (instance id, 0 none), a built-in
// texture of the camera rendering now (types 1 to 14), or a temporary the buffer got by name (name
// id, -1 none). Stored inside commands as three little-endian 32-bit fields in this order.
struct RenderTargetIdentifier
{
    int32_t object = 0;
    int32_t builtinType = 0;
    int32_t nameID = -1;
};

// The recorded commands; each is its 32-bit id at the next 4-byte boundary followed by its payload
// at the next 4-byte boundary (8 for kIssuePluginEvent). The three drawing commands with a mesh or
// procedural geometry are followed by a property block when their size field is 1 or more.
enum RenderingCommand : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetRenderTargetMulti = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClearRenderTarget = 7,
    kRenderCommandGetTemporaryRT = 8,
    kRenderCommandReleaseTemporaryRT = 9,
    kRenderCommandSetGlobalFloat = 10,
    kRenderCommandSetGlobalVector = 11,
    kRenderCommandSetGlobalMatrix = 12,
    kRenderCommandSetGlobalTexture = 13,
    kRenderCommandSetShadowSamplingMode = 14,
    kRenderCommandIssuePluginEvent = 15,
    kRenderCommandCount = 16,
};

// Payload bytes of each command, by id.
inline constexpr uint32_t kRenderCommandPayloadSizes[kRenderCommandCount] = {12, 80, 88, 88, 20, 120, 32, 28,
                                                                             32, 4,  8,  20, 68, 16,  16, 16};

// A recorded list of rendering commands that cameras and lights run at their rendering events
// against the global pass context. Execution saves the device's matrices, the active targets and
// the context's stencil permission and puts back what the commands changed; global values the
// commands set stay. Temporaries the buffer gets live until a release command or until the camera
// that ran it finishes rendering. Every count and size in the stream is checked against what
// remains of it: a command that does not fit stops the buffer, as an unknown id does.
//
// The record lives here, below the cameras and the lights that both hold buffers; running the
// commands is the cameras' (ExecuteCommandBuffer, Runtime/Camera/CommandBufferExecution.h).
// Reference counted: make buffers with MIREL_NEW under their label and Release them. Main thread.
class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    explicit RenderingCommandBuffer(MemoryLabel label);
    // A copy of the commands (storage of the same reserved size), the temporaries and the name,
    // with a reference count of 1.
    RenderingCommandBuffer(MemoryLabel label, const RenderingCommandBuffer& other);
    ~RenderingCommandBuffer() override;

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }

    // Appends recorded bytes; writers keep to the stream format.
    void AppendCommandBytes(const void* bytes, size_t size);
    const uint8_t* GetCommandBytes() const { return m_Data; }
    size_t GetCommandSize() const { return m_Used; }
    size_t GetCommandCapacity() const { return m_Reserved; }

    // Every temporary goes back to the pool and the list empties.
    void ReleaseTemporaries();
    size_t GetTemporaryCount() const { return m_Temporaries.size(); }
    // The first temporary of the name; null when there is none or the pool gave none.
    Texture* FindTemporary(int32_t nameID) const;
    // A temporary the execution got from the pool under the name (texture: the render texture's
    // instance id, 0 when the pool gave none).
    void AddTemporary(int32_t nameID, int32_t texture);
    // The first temporary of the name back to the pool and out of the list; nothing without one.
    void ReleaseTemporary(int32_t nameID);

private:
    struct Temporary
    {
        int32_t nameID;
        // The render texture's instance id, 0 when the pool gave none.
        int32_t texture;
    };

    void Reserve(size_t bytes);

    uint8_t* m_Data = nullptr;
    size_t m_Reserved = 0;
    size_t m_Used = 0;
    dynamic_array<Temporary> m_Temporaries;
    core::string m_Name;
};

// An owner's command buffers by rendering event: a fixed number of lists of references. Cameras
// keep 23 events, lights 4.
class RenderingEventLists
{
public:
    using List = dynamic_array<RenderingCommandBuffer*>;

    RenderingEventLists() = default;
    RenderingEventLists(const RenderingEventLists&) = delete;
    RenderingEventLists& operator=(const RenderingEventLists&) = delete;
    ~RenderingEventLists() { Destroy(); }

    // count empty lists (the old ones destroyed first).
    void Create(int32_t count);
    // As many lists as other; every buffer is copied, not shared.
    void CopyFrom(const RenderingEventLists& other);
    // Every buffer released and every list emptied.
    void Clear();
    // Frees the lists without releasing their buffers (Clear first when they hold references).
    void Destroy();
    // The temporaries of every buffer of every list back to the pool.
    void ReleaseTemporaries();

    int32_t GetEventCount() const { return m_Count; }
    // Null for an event outside the lists.
    List* GetList(int32_t event) { return event >= 0 && event < m_Count ? &m_Lists[event] : nullptr; }
    const List* GetList(int32_t event) const { return event >= 0 && event < m_Count ? &m_Lists[event] : nullptr; }

private:
    List* m_Lists = nullptr;
    int32_t m_Count = 0;
};
