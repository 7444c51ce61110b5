#pragma once

// The compute side of the OpenGL ES device: compute buffers with their hidden counters, compute
// constant buffers, compute programs, random-write targets, and the memory-barrier bookkeeping
// that orders GPU writes before later reads.
//
// Barriers are batched by write stamps: every GPU-written resource records the stamp counter's
// value of its last write, every barrier kind the value when it was last issued. A use of kind k
// needs barrier k only when the kind's stamp is below the resource's; most uses only mark the kind
// pending, and the next draw or dispatch issues all pending kinds in one glMemoryBarrier. Reads
// that must see results at once (buffer reads, counter copies) issue theirs immediately.
//
// Part of the device: the thread owning the GL context uses it; nothing locks.
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLEntryPointsGLES.h"

#include <cstdint>
#include <map>

class DataBufferGLES;
class GLCallLayerGLES;

// Barrier kinds, by index; GetGLMemoryBarrier gives each kind's GL bit.
enum ComputeBarrierKindGLES : int32_t
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierShaderImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount,
};

// The GL bits the next issue may emit, by what comes next.
constexpr uint32_t kBarrierMaskDraw = 0x3C2F;
constexpr uint32_t kBarrierMaskDispatch = 0x382C;
constexpr uint32_t kBarrierMaskIndirectDraw = 0x3C6F;

struct ComputeBarriersGLES
{
    uint64_t counter = 1;
    uint64_t stamps[kBarrierKindCount] = {};
    uint32_t pending = 0;
    uint32_t mask = kBarrierMaskDraw;

    // Issues the kind's barrier at once when a write stamped `stamp` has not been covered yet.
    void IssueNow(GLCallLayerGLES& layer, int32_t kind, uint64_t stamp);
    void MarkPending(int32_t kind, uint64_t stamp);
    // The pending kinds the mask allows, in one call; the others stay pending. The mask goes back
    // to the draw mask.
    void IssuePending(GLCallLayerGLES& layer);
};

// One compute buffer. Append and counter buffers have a hidden counter: it lives in a slot of the
// device's shared counter buffer while bound, and in the buffer's private 4-byte copy while
// another buffer holds that slot.
struct ComputeBufferGLES
{
    DataBufferGLES* buffer = nullptr;
    uint64_t count = 0;
    uint64_t stride = 0;
    uint32_t flags = 0;
    uint64_t writeStamp = 0;
    DataBufferGLES* counterBuffer = nullptr;
    int32_t counterBinding = -1;
    int32_t counterOffset = 0;
    int32_t counterSlot = -1;
    uint64_t counterStamp = 0;
};

// A compute program cell.
class ComputeProgramGLES final : public ComputeProgram
{
public:
    explicit ComputeProgramGLES(GLuint name) : program(name) {}
    GLuint program;
};

struct ComputeStateGLES
{
    static constexpr int32_t kCounterBufferSize = 1024;
    static constexpr int32_t kCounterSlots = kCounterBufferSize / 4;
    static constexpr int32_t kRandomWriteTargets = 8;

    ComputeBarriersGLES barriers;
    // Made on first use.
    DataBufferGLES* counterBuffer = nullptr;
    ComputeBufferGLES* counterSlots[kCounterSlots] = {};
    std::map<int32_t, ComputeBufferGLES*> buffers;
    std::map<int32_t, DataBufferGLES*> constantBuffers;
    // An index holds a texture or a buffer, never both.
    TextureId targetTextures[kRandomWriteTargets] = {};
    int32_t targetBuffers[kRandomWriteTargets] = {};
    int32_t highestTarget = -1;
};
