#pragma once

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Display lists of the device client: a run of device commands recorded once into a private
// stream and replayed many times, each time with the current values of the shader properties the
// recording read from the pass's property sheet (its patches).

class GfxDevice;
class GfxDeviceClient;
class GpuProgramParameters;
class GpuProgramParamsStream;
class InterThreadStream;
class ShaderPropertySheet;
class ThreadedDisplayList;

// The kinds of patchable values, in the order their values always travel.
enum DisplayListPatchKind : int32_t
{
    kDisplayListPatchFloat = 0,
    kDisplayListPatchVector = 1,
    kDisplayListPatchMatrix = 2,
    kDisplayListPatchTexture = 3,
    kDisplayListPatchBuffer = 4,
    kDisplayListPatchKindCount = 5,
};

// The bytes one value of a kind takes where it is written: f32, 4 x f32, a 4 x 4 matrix, the
// texture binding {unit, sampler, texture id}, a buffer handle.
constexpr uint32_t kDisplayListPatchValueSize[kDisplayListPatchKindCount] = {4, 16, 64, 12, 4};

// One value of a recording that a replay writes afresh.
struct DisplayListPatch
{
    // The value's byte offset in the property sheet's value storage, negative: look it up by name.
    int32_t cachedOffset;
    // The property name id; an id other than -1 with either of its two top bits set names a
    // built-in device parameter (index nameId & 0x3FFFFFFF).
    int32_t nameId;
    // Where the value goes in the list's bytes.
    int64_t listOffset;
    // Texture patches: the texture unit and the sampler unit of the binding.
    int32_t extraA;
    int32_t extraB;
};

struct DisplayListPatchLists
{
    std::vector<DisplayListPatch> kinds[kDisplayListPatchKindCount];
    void Clear()
    {
        for (std::vector<DisplayListPatch>& list : kinds)
            list.clear();
    }
    bool Empty() const
    {
        for (const std::vector<DisplayListPatch>& list : kinds)
            if (!list.empty())
                return false;
        return true;
    }
};

// What the device layer needs from the shader and material layers above it to take parameter
// values on the calling thread: the shader layer installs them at start-up
// (InstallThreadedShaderHooks, Runtime/Shaders). Without them programs are bound with empty value
// blocks, patches write neutral values and sheets travel empty.
struct ThreadedShaderHooks
{
    // Appends the program's packed values, read from the material's sheet, the pass's global sheet
    // and the device's built-ins, to out (which starts empty). With patches, every value not taken
    // from the material is recorded there, its listOffset relative to the start of out. True when
    // a texture was found nowhere (a recording holding it cannot be replayed).
    bool (*prepareValues)(GpuProgramParameters& parameters, const ShaderPropertySheet* material,
                          const ShaderPropertySheet* global, GpuProgramParamsStream& out,
                          DisplayListPatchLists* patches) = nullptr;
    // A patch's value (not a built-in one) from the sheet, written to out (its kind's size): the
    // cached offset when it lies in the sheet's values, else by name; missing values are 0, the zero
    // vector, the identity; a texture with a negative cached offset is the zero binding, a texture
    // id 0 the default texture of the entry's dimension.
    void (*resolvePatch)(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                         void* out) = nullptr;
    // The flat form of a sheet, and the device call with a sheet read back from one.
    size_t (*flatSize)(const ShaderPropertySheet& sheet) = nullptr;
    void (*writeFlat)(const ShaderPropertySheet& sheet, void* destination) = nullptr;
    void (*setFlatProperties)(GfxDevice& device, const void* bytes, size_t size) = nullptr;
};
void SetThreadedShaderHooks(const ThreadedShaderHooks* hooks);

// Commands whose replay cannot repeat what recording them meant (uploads of bytes the caller
// keeps, destructions, names, compute programs): a recording holding one yields no list.
bool IsUnreplayableCommand(uint32_t id);
const ThreadedShaderHooks* GetThreadedShaderHooks();

// The client's recording context: the stream commands go to, the patches the parameter writer
// records while a list is recorded, and the shader state a replay restores.
struct DisplayListRecorder
{
    // Null for the live context of a client that is not threaded.
    InterThreadStream* stream = nullptr;
    DisplayListPatchLists patches;
    // Something was recorded that a replay cannot reproduce.
    bool invalid = false;
    bool shadersBound = false;
    uint8_t activeStages[kShaderTypeCount] = {};
    int32_t stencilRefBits = 0;
    // The deepest nesting of the lists called while recording (0: none).
    int32_t calledDepth = 0;
    // The lists called while recording, one reference each: the recorded list keeps them alive
    // for every replay of its calls.
    std::vector<ThreadedDisplayList*> calledLists;

    // Clears the state and the patches (keeping their storage), drops the called lists still held
    // and rewinds the stream.
    void Reset();
};

// A recorded display list. The creator holds one reference; every call from the live stream
// adds one that the worker drops at the list's end; a list recorded with calls of others holds
// one reference to each of them.
class ThreadedDisplayList : public ThreadSharedObject
{
public:
    // Copies size bytes of the recording and takes the recorder's patches and shader state.
    ThreadedDisplayList(GfxDeviceClient& client, const void* data, uint32_t size, DisplayListRecorder& recorder);

    // Replays the list with the values of the pass's property sheet (may be null: missing values).
    // Refused, with an error, when calling it from the list being recorded would nest lists
    // deeper than the worker replays.
    void Call(const ShaderPropertySheet* passProperties);

    // The three sides of patching: values into the stream after the call, values straight into
    // the bytes (a client that is not threaded), values read from the stream into the bytes.
    void WritePatchValues(InterThreadStream& stream, const ShaderPropertySheet* sheet) const;
    void ApplyPatchValuesInPlace(const ShaderPropertySheet* sheet);
    void ReadPatchValues(InterThreadStream& stream);

    const uint8_t* GetData() const { return m_Data.data(); }
    uint32_t GetSize() const { return uint32_t(m_Data.size()); }
    const DisplayListPatchLists& GetPatches() const { return m_Patches; }
    // Levels of replay the list takes: 1, plus those of the deepest list it calls.
    int32_t GetNestingDepth() const { return m_NestingDepth; }
    bool HasShadersBound() const { return m_ShadersBound; }
    const uint8_t* GetActiveStages() const { return m_ActiveStages; }
    int32_t GetStencilRefBits() const { return m_StencilRefBits; }

private:
    ~ThreadedDisplayList() override;
    void ResolveValue(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                      uint8_t* out) const;

    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_Data;
    DisplayListPatchLists m_Patches;
    std::vector<ThreadedDisplayList*> m_CalledLists;
    bool m_ShadersBound;
    uint8_t m_ActiveStages[kShaderTypeCount];
    int32_t m_StencilRefBits;
    int32_t m_NestingDepth;
};
