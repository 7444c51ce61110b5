// The device client's state objects, transforms, render surfaces and targets, frames and the
// operations that only forward or answer from the client.
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace GfxCommandStream;

namespace
{
// The built-in block's view and view-projection matrices (the projection is the device's).
constexpr int kBuiltinMatrixView = 0;
// This slot is kept equal to the device projection times the view by SetViewMatrix.
// SetProjectionMatrix does not touch it.
constexpr int kBuiltinMatrixViewProjection = 2;

// PresentFrame's header flags: signal the present semaphore; a 36-byte parameter block follows.
constexpr uint32_t kPresentSignal = 1;
// A separate bit from kPresentSignal, so the two combine freely: a first present to a surface
// carries 0x101, a repeated one 0x100, a repeated plain present 0.
constexpr uint32_t kPresentParameters = 0x100;

// The state no blending asks for, with the write mask of the default entry.
GfxBlendState NoBlending(uint32_t writeMask)
{
    // The fields other than the write mask keep their default values. CreateBlendState compares
    // against this same result, so the table's entries and the test for using them cannot drift
    // apart.
    GfxBlendState state;
    state.renderTargetWriteMask = writeMask;
    return state;
}

// Turns a state description into a map key. Equality is bit equality, so descriptions that compare
// equal as floats can still be different keys: a bias of -0.0f and one of 0.0f differ in their
// sign bit.
template <size_t N, class T>
std::array<uint8_t, N> DescriptionBytes(const T& description)
{
    static_assert(sizeof(T) == N, "compared as its bytes");
    std::array<uint8_t, N> bytes;
    std::memcpy(bytes.data(), &description, N);
    return bytes;
}

// Pointers are widened to 64 bits whatever the platform's pointer size, so a record that holds
// addresses has one layout everywhere.
uint64_t Address(const void* pointer)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

// Null is accepted because the callers pass target slots that may be empty. The state lives on the
// client's proxy and is changed on the calling thread, without a command.
void SetLoadState(RenderSurfaceBase* surface, int32_t state)
{
    if (surface != nullptr)
        AsClientSurface(surface)->loadState = state;
}
} // namespace

// --- Set-up ---

void GfxDeviceClient::CreateSurfaceProxies()
{
    // The base class's allocation is called by name: this class's own version would also write a
    // command or ask the backend for a record. The back buffer proxies get their real records
    // later, in CreateDefaultStates.
    RenderSurfaceBase* color = GfxDevice::AllocRenderSurface(true);
    color->dim = kTexDim2D;
    color->backBuffer = 1;
    RenderSurfaceBase* depth = GfxDevice::AllocRenderSurface(false);
    depth->dim = kTexDim2D;
    depth->backBuffer = 1;
    SetBackBufferRecords(color, depth);
    // Each entry's index is its write mask, which lets CreateBlendState index the table with the
    // mask itself. Only the descriptions are filled in here.
    for (int32_t mask = 0; mask < kDefaultBlendStates; ++mask)
        m_DefaultBlend[mask].sourceState = NoBlending(uint32_t(mask));
    // Index = 9 for depth writes plus the compare function. Entry 4 is function 4 without writes,
    // and entry 13 is function 4 with writes (13 >= 9, 13 % 9 = 4). CreateDepthState computes the
    // same index in the other direction.
    for (int32_t i = 0; i < kDefaultDepthStates; ++i)
        m_DefaultDepth[i].sourceState = GfxDepthState{i >= 9, i % 9};
    // The cull mode is the index and both biases are zero, so a raster state with any bias has to
    // go through the map.
    for (int32_t cull = 0; cull < kDefaultRasterStates; ++cull)
        m_DefaultRaster[cull].sourceState = GfxRasterState{cull, 0.0f, 0.0f};
}

// Gives the proxies prepared by CreateSurfaceProxies their real counterparts. That method has to
// run first, since the descriptions and the back buffer records used here come from it, and
// m_Backend must be set, as it is used without a test.
void GfxDeviceClient::CreateDefaultStates()
{
    // The backend is asked on this thread, so it must be ours for the while.
    AcquireContextOwnership();
    m_DeviceKey = m_Backend->GetDeviceKey();
    AsClientSurface(GetBackBufferColorSurface())->real = m_Backend->GetBackBufferColorSurface();
    AsClientSurface(GetBackBufferDepthSurface())->real = m_Backend->GetBackBufferDepthSurface();
    // The loops store straight into `real` with no command in between. That is possible because
    // this thread holds the backend until the release at the end; the worker must not be using it
    // meanwhile.
    for (ClientRasterState& state : m_DefaultRaster)
        state.real = m_Backend->CreateRasterState(state.sourceState);
    for (ClientDepthState& state : m_DefaultDepth)
        state.real = m_Backend->CreateDepthState(state.sourceState);
    for (ClientBlendState& state : m_DefaultBlend)
        state.real = m_Backend->CreateBlendState(state.sourceState);
    ReleaseContextOwnership();
}

// --- State objects ---

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    // The mask is compared as unsigned before it is used as an index, so a large mask falls
    // through to the map instead of reading past the table. The second test makes sure that
    // nothing but the mask differs from the no-blending description.
    if (m_UseDefaultStates && state.renderTargetWriteMask < uint32_t(kDefaultBlendStates) &&
        state == NoBlending(state.renderTargetWriteMask))
        return &m_DefaultBlend[state.renderTargetWriteMask];
    // Counts requests the default table could not answer, whether or not the map already holds the
    // description.
    ++m_StateMapLookups;
    // One lookup both finds and inserts. A repeated description gets the proxy made the first
    // time, so equal states share a pointer and the backend is asked once. The entry's address is
    // handed to the caller and to the worker, so an entry must stay where it is while either may
    // use it.
    auto [entry, added] = m_BlendStates.try_emplace(DescriptionBytes<12>(state));
    ClientBlendState& proxy = entry->second;
    if (!added)
        return &proxy;
    // Filled in before the command is written: the command carries nothing but the proxy's
    // address, so the description has to be in the proxy by the time the worker gets to it.
    proxy.sourceState = state;
    if (m_Serialising)
    {
        Command(kGfxCmd_CreateBlendState);
        Write8<uint64_t>(*m_Stream, Address(&proxy));
        Submit();
    }
    else if (m_Backend != nullptr)
        proxy.real = m_Backend->CreateBlendState(state);
    // While serialising, the proxy is returned before its real state exists. Callers can use it at
    // once, because a command that sets it is written behind the one that creates it.
    return &proxy;
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    // Only compare functions the table holds; anything else is a state of its own.
    if (m_UseDefaultStates && state.depthFunc >= 0 && state.depthFunc < 9)
        return &m_DefaultDepth[(state.depthWrite ? 9 : 0) + state.depthFunc];
    ++m_StateMapLookups;
    // The key is built from the two fields, not from the bytes of the description as for the other
    // state kinds.
    auto [entry, added] = m_DepthStates.try_emplace(DepthKey{state.depthWrite, state.depthFunc});
    ClientDepthState& proxy = entry->second;
    if (!added)
        return &proxy;
    proxy.sourceState = state;
    if (m_Serialising)
    {
        Command(kGfxCmd_CreateDepthState);
        Write8<uint64_t>(*m_Stream, Address(&proxy));
        Submit();
    }
    else if (m_Backend != nullptr)
        proxy.real = m_Backend->CreateDepthState(state);
    return &proxy;
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    // Stencil states have no default table, so each request is a map lookup. The reference value
    // is not part of the description; it is passed to SetStencilState, and one state object serves
    // many references.
    ++m_StateMapLookups;
    auto [entry, added] = m_StencilStates.try_emplace(DescriptionBytes<12>(state));
    ClientStencilState& proxy = entry->second;
    if (!added)
        return &proxy;
    proxy.sourceState = state;
    if (m_Serialising)
    {
        Command(kGfxCmd_CreateStencilState);
        Write8<uint64_t>(*m_Stream, Address(&proxy));
        Submit();
    }
    else if (m_Backend != nullptr)
        proxy.real = m_Backend->CreateStencilState(state);
    return &proxy;
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    // The biases are compared as floats, so -0.0f also matches and gets the table's entry. A cull
    // mode outside the table becomes a map entry of its own.
    if (m_UseDefaultStates && state.depthBias == 0.0f && state.slopeScaledDepthBias == 0.0f && state.cullMode >= 0 &&
        state.cullMode < kDefaultRasterStates)
        return &m_DefaultRaster[state.cullMode];
    ++m_StateMapLookups;
    auto [entry, added] = m_RasterStates.try_emplace(DescriptionBytes<12>(state));
    ClientRasterState& proxy = entry->second;
    if (!added)
        return &proxy;
    proxy.sourceState = state;
    if (m_Serialising)
    {
        Command(kGfxCmd_CreateRasterState);
        Write8<uint64_t>(*m_Stream, Address(&proxy));
        Submit();
    }
    else if (m_Backend != nullptr)
        proxy.real = m_Backend->CreateRasterState(state);
    return &proxy;
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (m_Serialising)
    {
        // The proxy's address travels, not its `real` pointer: the worker may not have run the
        // create command yet, so reading `real` on this thread could give null. The direct path
        // reads it here because creation there has already finished.
        Command(kGfxCmd_SetBlendState);
        Write8<uint64_t>(*m_Stream, Address(state));
    }
    else if (m_Backend != nullptr)
        m_Backend->SetBlendState(state != nullptr ? static_cast<const ClientBlendState*>(state)->real : nullptr);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_SetRasterState);
        Write8<uint64_t>(*m_Stream, Address(state));
    }
    else if (m_Backend != nullptr)
        m_Backend->SetRasterState(state != nullptr ? static_cast<const ClientRasterState*>(state)->real : nullptr);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_SetDepthState);
        Write8<uint64_t>(*m_Stream, Address(state));
    }
    else if (m_Backend != nullptr)
        m_Backend->SetDepthState(state != nullptr ? static_cast<const ClientDepthState*>(state)->real : nullptr);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_SetStencilState);
        Write8<uint64_t>(*m_Stream, Address(state));
        // The reference follows the address as a separate word, and a reader has to take the two
        // in this order.
        Write<int32_t>(*m_Stream, stencilRef);
    }
    else if (m_Backend != nullptr)
        m_Backend->SetStencilState(state != nullptr ? static_cast<const ClientStencilState*>(state)->real : nullptr,
                                   stencilRef);
}

// --- Transforms ---

void GfxDeviceClient::InvalidateState()
{
    // The base class resets its own state first, then the client's copies of the matrices go back
    // to identity. Both happen whether the call is serialised or forwarded, so the getters answer
    // the same way in either mode.
    GfxDevice::InvalidateState();
    BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
    m_WorldView.SetIdentity();
    m_World.SetIdentity();
    builtins.Matrix(kBuiltinMatrixView).SetIdentity();
    builtins.Matrix(kBuiltinMatrixProjection).SetIdentity();
    builtins.Matrix(kBuiltinMatrixViewProjection).SetIdentity();
    m_Projection.SetIdentity();
    // Marks the cached products as out of date, so the next GetWorldViewMatrix multiplies again
    // even though m_WorldView was just reset.
    m_TransformDirty = kTransformDirtyAll;
    if (m_Serialising)
        Command(kGfxCmd_InvalidateState);
    else if (m_Backend != nullptr)
        m_Backend->InvalidateState();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // An unchanged value sends nothing. The flag is kept in the base class because
    // SetProjectionMatrix reads it there when it converts a matrix, without asking the backend.
    if (invert == GetInvertProjectionMatrix())
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (m_Serialising)
    {
        Command(kGfxCmd_SetInvertProjectionMatrix);
        WriteBool(*m_Stream, invert);
    }
    else if (m_Backend != nullptr)
        m_Backend->SetInvertProjectionMatrix(invert);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The world-view product is not computed here. The bit makes GetWorldViewMatrix do it on
    // demand, so a run of world matrices that nobody reads back costs no multiplications.
    m_TransformDirty |= kTransformDirtyWorld;
    m_World = matrix;
    if (m_Serialising)
    {
        Command(kGfxCmd_SetWorldMatrix);
        Write(*m_Stream, matrix);
    }
    else if (m_Backend != nullptr)
        m_Backend->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirty |= kTransformDirtyWorld | kTransformDirtyView;
    BuiltinShaderParamValues& builtins = GetBuiltinParamValues();
    builtins.Matrix(kBuiltinMatrixView) = matrix;
    // Device projection times view, with the projection as it is stored at this moment. Set the
    // projection before the view if the product is to match both, because a later
    // SetProjectionMatrix leaves this slot alone.
    MultiplyMatrices4x4(builtins.Matrix(kBuiltinMatrixProjection), matrix,
                        builtins.Matrix(kBuiltinMatrixViewProjection));
    // Setting the view resets the world matrix, here and on the backend.
    m_World.SetIdentity();
    if (m_Serialising)
    {
        Command(kGfxCmd_SetViewMatrix);
        // The matrix is sent as the caller gave it; the product and the world reset are worked out
        // again on the other side.
        Write(*m_Stream, matrix);
    }
    else if (m_Backend != nullptr)
        m_Backend->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirty |= kTransformDirtyProjection;
    // Two versions are kept: m_Projection holds the matrix as the caller passed it, and the
    // built-in slot holds the one converted in place for the device. The unconverted one is what
    // goes to the worker or the backend, so the conversion is not applied twice.
    m_Projection = matrix;
    Matrix4x4f& device = GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection);
    device = matrix;
    // Every backend of this engine keeps the common conversion; asking the backend itself would
    // reach it from this thread while the worker holds it.
    GfxDevice::CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().usesOpenGLConventions,
                                               GetInvertProjectionMatrix());
    if (m_Serialising)
    {
        Command(kGfxCmd_SetProjectionMatrix);
        Write(*m_Stream, matrix);
    }
    else if (m_Backend != nullptr)
        m_Backend->SetProjectionMatrix(matrix);
}

Matrix4x4f GfxDeviceClient::GetWorldViewMatrix() const
{
    // The cached product is rebuilt when either factor has changed since the last call. After a
    // SetViewMatrix the world matrix is identity, so the result is the view itself. The cache and
    // the dirty bits change although the method is const.
    if ((m_TransformDirty & (kTransformDirtyWorld | kTransformDirtyView)) != 0)
    {
        MultiplyMatrices4x4(GetViewMatrix(), m_World, m_WorldView);
        // Clears just the two bits this product depends on. The projection bit stays set, since
        // nothing here has dealt with it.
        m_TransformDirty &= ~(kTransformDirtyWorld | kTransformDirtyView);
    }
    return m_WorldView;
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const
{
    return GetBuiltinParamValues().matrices[BuiltinShaderParamValues::kMatrixSlotOffset + kBuiltinMatrixView];
}

const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return GetBuiltinParamValues().matrices[BuiltinShaderParamValues::kMatrixSlotOffset + kBuiltinMatrixProjection];
}

void GfxDeviceClient::CopyBuiltinParamsFrom(const GfxDevice& other)
{
    // Copying from itself has to stop here, or the lines below would forget the active targets for
    // nothing.
    if (&other == this)
        return;
    GfxDevice::CopyBuiltinParamsFrom(other);
    // The active targets are dropped, so until the next SetRenderTargets the load tracking touches
    // no surface and the target size is reported as 0.
    for (ClientRenderSurface*& color : m_ActiveColor)
        color = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
}

// --- Surfaces ---

int32_t GfxDeviceClient::GetRenderSurfaceRecordSize() const
{
    // Surfaces are cast to ClientRenderSurface throughout this class, so a record needs room for
    // the whole proxy, including `real` and the load state, and not just for the common part.
    return int32_t(sizeof(ClientRenderSurface));
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    // The proxy is made on this thread and can be returned at once. Its `real` pointer is filled
    // in by the worker later when serialising, so code on this side must expect it to be null for
    // a while.
    RenderSurfaceBase* surface = GfxDevice::AllocRenderSurface(color);
    surface->dim = kTexDim2D;
    if (m_Serialising)
    {
        Command(kGfxCmd_AllocRenderSurface);
        Write8<uint64_t>(*m_Stream, Address(surface));
        WriteBool(*m_Stream, color);
    }
    else if (m_Backend != nullptr)
        AsClientSurface(surface)->real = m_Backend->AllocRenderSurface(color);
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // A record this client did not make (or freed already) is left alone.
    if (surface == nullptr || !UntrackSurface(surface))
        return;
    // The active slots are cleared now, even though the worker may free the proxy later:
    // BeforeDrawCall, TrackClear and the next SetRenderTargets write through these pointers and
    // would otherwise reach freed memory.
    for (ClientRenderSurface*& color : m_ActiveColor)
        if (color == surface)
            color = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    if (m_Serialising)
    {
        // The worker frees the proxy once the commands before this one, which may name it, ran.
        Command(kGfxCmd_DeallocRenderSurface);
        Write8<uint64_t>(*m_Stream, Address(surface));
        return;
    }
    // The real record goes first because its address is read through the proxy, which is freed
    // last.
    if (m_Backend != nullptr && RealSurface(surface) != nullptr)
        m_Backend->DeallocRenderSurface(RealSurface(surface));
    MIREL_FREE(kMemGfxDevice, surface);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int32_t colorFormat)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_CreateColorSurface);
        Write8<uint64_t>(*m_Stream, Address(surface));
        Write<int32_t>(*m_Stream, colorFormat);
        // True here means that the request was recorded, not that the surface exists. A failure
        // can show up only once the worker has run the command.
        return true;
    }
    RenderSurfaceBase* real = RealSurface(surface);
    if (m_Backend == nullptr || real == nullptr)
        return false;
    // The description the caller filled in on the proxy is what the backend builds from, so it is
    // copied before the call. Only the common part is copied; whatever the backend keeps behind it
    // in its own record is left as it was.
    std::memcpy(static_cast<void*>(real), surface, sizeof(RenderSurfaceBase));
    // The failure shows on both records, as when the worker makes the surface.
    if (m_Backend->CreateColorSurfacePlatform(real, colorFormat))
        return true;
    real->flags |= kSurfaceCreateFailed;
    return false;
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_CreateDepthSurface);
        Write8<uint64_t>(*m_Stream, Address(surface));
        Write<int32_t>(*m_Stream, depthFormat);
        return true;
    }
    // Without a real record there is nothing to build into, and the caller gets a plain failure
    // with neither record changed.
    RenderSurfaceBase* real = RealSurface(surface);
    if (m_Backend == nullptr || real == nullptr)
        return false;
    std::memcpy(static_cast<void*>(real), surface, sizeof(RenderSurfaceBase));
    // The failure shows on both records, as when the worker makes the surface.
    if (m_Backend->CreateDepthSurfacePlatform(real, depthFormat))
        return true;
    real->flags |= kSurfaceCreateFailed;
    return false;
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_DestroyRenderSurfacePlatform);
        Write8<uint64_t>(*m_Stream, Address(surface));
    }
    else if (m_Backend != nullptr && RealSurface(surface) != nullptr)
        m_Backend->DestroyRenderSurfacePlatform(RealSurface(surface));
}

void GfxDeviceClient::CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    // Copying a record onto itself would be a memcpy between overlapping ranges, which is
    // undefined, so it is skipped along with null records.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Everything but the destination's real record, which the worker may be filling meanwhile.
    ClientRenderSurface* target = AsClientSurface(destination);
    const ClientRenderSurface* from = static_cast<const ClientRenderSurface*>(source);
    std::memcpy(static_cast<void*>(target), from, sizeof(RenderSurfaceBase));
    // These two fields lie outside the common part and are copied one by one; `real` is the member
    // deliberately not among them.
    target->reserved = from->reserved;
    target->loadState = from->loadState;
    // Copying a record is an operation of the device's table like any other: it is recorded for
    // the worker, which copies the real records in turn.
    GfxDeviceClient& self = const_cast<GfxDeviceClient&>(*this);
    if (m_Serialising)
    {
        self.Command(kGfxCmd_CopyRenderSurfaceDesc);
        Write8<uint64_t>(*m_Stream, Address(destination));
        Write8<uint64_t>(*m_Stream, Address(source));
    }
    else if (m_Backend != nullptr && target->real != nullptr && RealSurface(source) != nullptr)
        m_Backend->CopyRenderSurfaceRecord(target->real, RealSurface(source));
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_SetBackBufferColorDepthSurface);
        Write8<uint64_t>(*m_Stream, Address(color));
        Write8<uint64_t>(*m_Stream, Address(depth));
        Submit();
    }
    else if (m_Backend != nullptr)
        m_Backend->SetBackBufferColorDepthSurface(RealSurface(color), RealSurface(depth));
    const struct
    {
        const RenderSurfaceBase* source;
        RenderSurfaceBase* record;
    } pairs[] = {{color, GetBackBufferColorSurface()}, {depth, GetBackBufferDepthSurface()}};
    // The new surfaces are copied into the client's two permanent back buffer proxies, so pointers
    // to those proxies stay valid when the back buffer changes. A null source leaves its proxy
    // alone.
    for (const auto& pair : pairs)
    {
        if (pair.source == nullptr || pair.source == pair.record)
            continue;
        CopyRenderSurfaceRecord(pair.record, pair.source);
        // The copy has just overwritten this mark with the source's value, so it is set again
        // afterwards. SetRenderTargets reads it to skip its size check.
        pair.record->backBuffer = 1;
    }
}

void GfxDeviceClient::HintRenderSurface(RenderSurfaceBase* surface, int32_t mode, int32_t face)
{
    if (m_Serialising)
    {
        struct
        {
            uint64_t surface;
            int32_t mode, face;
        } record{Address(surface), mode, face};
        // 8 bytes of address and two 4-byte words, with no padding between them, so the record can
        // be written as it lies in memory.
        static_assert(sizeof(record) == 16);
        Command(kGfxCmd_SetSurfaceFlags);
        Write8(*m_Stream, record);
    }
    else if (m_Backend != nullptr)
        m_Backend->HintRenderSurface(RealSurface(surface), mode, face);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* proxy = AsClientSurface(surface);
    // Set even when the frame timer is not running. A surface in this state is not counted as left
    // with contents when SetRenderTargets replaces it.
    proxy->loadState = kSurfaceLoadNothing;
    if (m_Serialising)
    {
        Command(kGfxCmd_DiscardContents);
        Write8<uint64_t>(*m_Stream, Address(proxy));
    }
    else if (m_Backend != nullptr)
        m_Backend->DiscardContents(proxy->real);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_ResolveColorSurface);
        Write8<uint64_t>(*m_Stream, Address(source));
        Write8<uint64_t>(*m_Stream, Address(destination));
    }
    else if (m_Backend != nullptr)
        m_Backend->ResolveColorSurface(RealSurface(source), RealSurface(destination));
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Serialising)
    {
        const uint64_t record[2] = {Address(color), Address(depth)};
        Command(kGfxCmd_ResolveDepthIntoTexture);
        Write8(*m_Stream, record);
    }
    else if (m_Backend != nullptr)
        m_Backend->ResolveDepthIntoTexture(RealSurface(color), RealSurface(depth));
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                                            int32_t width, int32_t height)
{
    if (m_Serialising)
    {
        struct
        {
            uint64_t color, depth;
            int32_t x, y, width, height;
        } record{Address(color), Address(depth), x, y, width, height};
        // Two addresses (16 bytes) and four words (16 bytes): the layout has no gaps.
        static_assert(sizeof(record) == 32);
        Command(kGfxCmd_GrabIntoRenderTexture);
        Write8(*m_Stream, record);
        Submit();
    }
    else if (m_Backend != nullptr)
        m_Backend->GrabIntoRenderTexture(RealSurface(color), RealSurface(depth), x, y, width, height);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->SetRenderSurfaceName(RealSurface(surface), name);
        return;
    }
    // The terminator is counted, so "abc" sends 4 and an empty name 1, while 0 stands for a null
    // name. The characters travel in the stream, because the caller's string may be gone when the
    // worker reads it.
    const uint32_t size = name != nullptr ? uint32_t(std::strlen(name) + 1) : 0u;
    const uint64_t record[2] = {Address(surface), uint64_t(size)};
    Command(kGfxCmd_SetRenderSurfaceName);
    Write8(*m_Stream, record);
    WriteBytes(*m_Stream, name, size);
}

// --- Render targets ---

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // A count out of range is brought into it before it is used as a loop bound: -1 gives no
    // colour targets.
    const int32_t count = std::clamp(setup.colorCount, 0, int32_t(RenderTargetSetup::kMaxColorSurfaces));
    if (m_Stats.timerRunning)
    {
        // Surfaces left with something drawn or cleared into them count as kept for the frame.
        for (int32_t i = 0; i < m_ActiveColorCount; ++i)
        {
            ClientRenderSurface* old = m_ActiveColor[i];
            if (old != nullptr && !(i < count && setup.color[i] == old) && old->loadState != kSurfaceLoadNothing)
                old->loadState = kSurfaceLoadLeftWithContents;
        }
        if (m_ActiveDepth != nullptr && m_ActiveDepth != setup.depth && m_ActiveDepth->loadState != kSurfaceLoadNothing)
            m_ActiveDepth->loadState = kSurfaceLoadLeftWithContents;
    }
    // Slots past the count are set to null, not left with surfaces of the previous setup, since
    // GetActiveRenderColorSurface can be asked for any of them.
    for (int32_t i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        m_ActiveColor[i] = i < count ? AsClientSurface(setup.color[i]) : nullptr;
    m_ActiveDepth = AsClientSurface(setup.depth);
    m_ActiveColorCount = count;
    m_ActiveFace = setup.cubemapFace;

    const ClientRenderSurface* color = m_ActiveColor[0];
    // A mismatch is logged and the setup still goes ahead. Only the first colour target is
    // compared, and a back buffer is exempt.
    if (color != nullptr && color->backBuffer == 0 && m_ActiveDepth != nullptr &&
        (color->width != m_ActiveDepth->width || color->height != m_ActiveDepth->height))
        MIREL_LOG_ERROR("Dimensions of color surface does not match dimensions of depth surface");

    if (m_Serialising)
    {
        static_assert(sizeof(RenderTargetSetup) == 112, "the setup travels as its 112 bytes");
        Command(kGfxCmd_SetRenderTargets);
        // The setup travels with the proxies' addresses in it; turning them into real surfaces is
        // left to the worker, which by then has run the commands that make them.
        Write8(*m_Stream, setup);
        Submit();
        return;
    }
    if (m_Backend == nullptr)
        return;
    // The direct path does that translation here, on a copy, because the caller's setup is const.
    // A target with no real record falls back to the backend's own back buffer surface.
    RenderTargetSetup real = setup;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = RealSurface(setup.color[i]);
        real.color[i] = surface != nullptr ? surface : m_Backend->GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealSurface(setup.depth);
    real.depth = depth != nullptr ? depth : m_Backend->GetBackBufferDepthSurface();
    m_Backend->SetRenderTargets(real);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int32_t index) const
{
    // An index outside the slots gives null, the same answer as an empty slot, so callers need a
    // single test.
    return index >= 0 && index < RenderTargetSetup::kMaxColorSurfaces ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    return m_ActiveDepth;
}

int32_t GfxDeviceClient::GetActiveRenderTargetCount() const
{
    return m_ActiveColorCount;
}

int32_t GfxDeviceClient::GetActiveRenderTargetWidth() const
{
    const ClientRenderSurface* color = m_ActiveColor[0];
    if (color == nullptr)
        return 0;
    // The proxy's own width wins. If it is 0 the real record is asked, and 0 is returned when
    // there is no first colour target or no real record.
    if (color->width != 0)
        return color->width;
    return color->real != nullptr ? color->real->width : 0;
}

int32_t GfxDeviceClient::GetActiveRenderTargetHeight() const
{
    const ClientRenderSurface* color = m_ActiveColor[0];
    if (color == nullptr)
        return 0;
    // Width and height fall back separately, each on its own zero.
    if (color->height != 0)
        return color->height;
    return color->real != nullptr ? color->real->height : 0;
}

// --- Load tracking ---

void GfxDeviceClient::TrackClear(uint32_t clearFlags)
{
    // Load states are kept up to date by clears and draws only while the frame timer runs;
    // otherwise the tracking costs a single test.
    if (!m_Stats.timerRunning)
        return;
    if ((clearFlags & kGfxClearColor) != 0)
        for (int32_t i = 0; i < m_ActiveColorCount; ++i)
            SetLoadState(m_ActiveColor[i], kSurfaceLoadCleared);
    // Depth and stencil share one surface and one state, so clearing either marks the whole
    // surface as cleared.
    if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0)
        SetLoadState(m_ActiveDepth, kSurfaceLoadCleared);
}

void GfxDeviceClient::ResetBackBufferLoadStates()
{
    // Unlike the tracking of clears and draws, this does not depend on the timer. PresentFrameTo
    // calls it so that each new frame starts with back buffers that count as empty.
    SetLoadState(GetBackBufferColorSurface(), kSurfaceLoadNothing);
    SetLoadState(GetBackBufferDepthSurface(), kSurfaceLoadNothing);
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (!m_Stats.timerRunning)
        return;
    // Replaces a cleared state as well: after a clear and a draw the surface counts as rendered. A
    // method that issues a draw has to call this first, as ImmediateEnd does.
    for (int32_t i = 0; i < m_ActiveColorCount; ++i)
        SetLoadState(m_ActiveColor[i], kSurfaceLoadRendered);
    SetLoadState(m_ActiveDepth, kSurfaceLoadRendered);
}

void GfxDeviceClient::ResetClearedFlagOfActiveTargets()
{
    for (int32_t i = 0; i < m_ActiveColorCount; ++i)
        SetLoadState(m_ActiveColor[i], kSurfaceLoadNothing);
    SetLoadState(m_ActiveDepth, kSurfaceLoadNothing);
}

void GfxDeviceClient::ResetClearedFlag(RenderSurfaceBase* surface)
{
    SetLoadState(surface, kSurfaceLoadNothing);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    // Tracked before the path is chosen, so a forwarded clear and a serialised one leave the same
    // states behind.
    TrackClear(clearFlags);
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->Clear(clearFlags, color, depth, stencil);
        return;
    }
    struct
    {
        uint32_t flags;
        ColorRGBAf color;
        float depth;
        int32_t stencil;
    } record{clearFlags, color, depth, stencil};
    // 4 bytes of flags, 16 of colour, 4 of depth and 4 of stencil. All members are 4-byte aligned,
    // so no padding travels.
    static_assert(sizeof(record) == 28);
    Command(kGfxCmd_Clear);
    Write(*m_Stream, record);
    Submit();
}

// --- Presenting ---

void GfxDeviceClient::PresentFrame()
{
    PresentFrameTo(nullptr);
}

void GfxDeviceClient::PresentFrameTo(RenderSurfaceBase* surface)
{
    // Done for a present to another surface too, and before the test for a backend, so the states
    // are reset even if nothing is presented.
    ResetBackBufferLoadStates();
    if (!m_Serialising)
    {
        if (m_Backend == nullptr)
            return;
        if (surface != nullptr)
            m_Backend->PresentFrameTo(RealSurface(surface));
        else
            m_Backend->PresentFrame();
        return;
    }
    // The old value is read before the flag is set, because the header needs to know whether a
    // signal is already owed. Two presents in a row without a BeginFrame between them carry the
    // signal bit on the first one only.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    // Counted before the header is built, so the number sent includes this present. Forwarded
    // presents neither count nor become pending.
    ++m_PresentCount;
    // The worker signals once per awaited present: only the first present since a BeginFrame.
    const uint32_t header[2] = {(wasPending ? 0u : kPresentSignal) | (surface != nullptr ? kPresentParameters : 0u),
                                m_PresentCount};
    Command(kGfxCmd_PresentFrame);
    WriteBytes(*m_Stream, header, sizeof(header));
    if (surface != nullptr)
    {
        // The parameters of a present to a surface: the surface's proxy, then nothing.
        uint32_t parameters[9] = {};
        const uint64_t address = Address(surface);
        // The address takes the first 8 of the 36 bytes. It is copied, not stored through a cast,
        // because an array of 32-bit words need not be aligned for a 64-bit value.
        std::memcpy(parameters, &address, sizeof(address));
        WriteBytes(*m_Stream, parameters, sizeof(parameters));
    }
    Submit();
}

// --- Immediate mode ---

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->ImmediateVertex(x, y, z);
        return;
    }
    const float record[3] = {x, y, z};
    Command(kGfxCmd_ImmediateVertex);
    Write(*m_Stream, record);
    // The vertex is submitted, whereas normals, colours and texture coordinates are not: they
    // describe a vertex still to come and can go out along with it.
    Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->ImmediateNormal(x, y, z);
        return;
    }
    const float record[3] = {x, y, z};
    Command(kGfxCmd_ImmediateNormal);
    Write(*m_Stream, record);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->ImmediateColor(r, g, b, a);
        return;
    }
    const float record[4] = {r, g, b, a};
    Command(kGfxCmd_ImmediateColor);
    Write(*m_Stream, record);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->ImmediateTexCoordAll(x, y, z);
        return;
    }
    const float record[3] = {x, y, z};
    Command(kGfxCmd_ImmediateTexCoordAll);
    Write(*m_Stream, record);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->ImmediateTexCoord(unit, x, y, z);
        return;
    }
    // The unit comes first, ahead of the three coordinates, and the 16 bytes are sent as one
    // record.
    struct
    {
        int32_t unit;
        float x, y, z;
    } record{unit, x, y, z};
    Command(kGfxCmd_ImmediateTexCoord);
    Write(*m_Stream, record);
}

void GfxDeviceClient::ImmediateBegin(int32_t mode, const ShaderChannelBindings* bindings)
{
    if (!m_Serialising)
    {
        if (m_Backend != nullptr)
            m_Backend->ImmediateBegin(mode, bindings);
        return;
    }
    // The second word tells the reader whether a bindings block follows; without it a null pointer
    // could not be told from a missing block. The block is sent as raw bytes, so
    // ShaderChannelBindings has to remain a plain, copyable struct.
    const uint32_t header[2] = {uint32_t(mode), bindings != nullptr ? 1u : 0u};
    Command(kGfxCmd_ImmediateBegin);
    WriteBytes(*m_Stream, header, sizeof(header));
    if (bindings != nullptr)
        WriteBytes(*m_Stream, bindings, sizeof(ShaderChannelBindings));
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    // The vertices are drawn as a whole at the end, so this is the one place in immediate mode
    // where the active targets are marked as rendered.
    BeforeDrawCall();
    if (m_Serialising)
    {
        Command(kGfxCmd_ImmediateEnd);
        Submit();
    }
    else if (m_Backend != nullptr)
        m_Backend->ImmediateEnd();
}

// --- Plugin events, stereo and host notifications ---

void GfxDeviceClient::IssuePluginEvent(int32_t event)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_IssuePluginEvent);
        Write<int32_t>(*m_Stream, event);
    }
    else if (m_Backend != nullptr)
        m_Backend->IssuePluginEvent(event);
}

void GfxDeviceClient::IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_IssuePluginEventAndCallback);
        // The function's address goes through the stream as an integer and is called later by the
        // worker, so the callback's code must stay loaded until that command has run.
        Write8<uint64_t>(*m_Stream, uint64_t(reinterpret_cast<uintptr_t>(callback)));
        Write<int32_t>(*m_Stream, event);
    }
    else if (m_Backend != nullptr)
        m_Backend->IssuePluginEventCallback(callback, event);
}

void GfxDeviceClient::SetStereoTarget(int32_t eye)
{
    if (m_Serialising)
    {
        // The command's name says nothing about its payload here: the word that follows is the
        // eye.
        Command(kGfxCmd_SetAntiAliasedLines);
        Write<int32_t>(*m_Stream, eye);
    }
    else if (m_Backend != nullptr)
        m_Backend->SetStereoTarget(eye);
}

void GfxDeviceClient::NotifyHost1(int32_t value)
{
    if (m_Serialising)
    {
        // NotifyHost1, NotifyHost2 and NotifyHost3 each have their own command, and the value is
        // passed through unread.
        Command(kGfxCmd_StereoEventA);
        Write<int32_t>(*m_Stream, value);
    }
    else if (m_Backend != nullptr)
        m_Backend->NotifyHost1(value);
}

void GfxDeviceClient::NotifyHost2(int32_t value)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_StereoEventB);
        Write<int32_t>(*m_Stream, value);
    }
    else if (m_Backend != nullptr)
        m_Backend->NotifyHost2(value);
}

void GfxDeviceClient::NotifyHost3(int32_t value)
{
    if (m_Serialising)
    {
        Command(kGfxCmd_StereoEventC);
        Write<int32_t>(*m_Stream, value);
    }
    else if (m_Backend != nullptr)
        m_Backend->NotifyHost3(value);
}

bool GfxDeviceClient::SetActiveDisplay(int32_t display)
{
    // The direct path returns the backend's real answer, and false if there is no backend. The
    // serialised path below cannot know the outcome.
    if (!m_Serialising)
        return m_Backend != nullptr && m_Backend->SetActiveDisplay(display);
    Command(kGfxCmd_SetRenderPassHint);
    Write<int32_t>(*m_Stream, display);
    Submit();
    // The worker's answer is not awaited: the caller sets its targets again either way.
    return true;
}

// --- Answered by the backend or the client ---

int32_t GfxDeviceClient::GetAPILevel() const
{
    // Asked directly on the calling thread even while commands are being serialised, as are the
    // queries below; nothing is written to the stream. Without a backend the level is 0.
    return m_Backend != nullptr ? m_Backend->GetAPILevel() : 0;
}

bool GfxDeviceClient::IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat,
                                                int32_t depthFormat) const
{
    // Without a backend the base class's rule decides, so the question still gets an answer.
    return m_Backend != nullptr ? m_Backend->IsRenderTargetConfigValid(width, height, colorFormat, depthFormat)
                                : GfxDevice::IsRenderTargetConfigValid(width, height, colorFormat, depthFormat);
}

void GfxDeviceClient::ReservedSlot123()
{
    // Forwarded at once and never recorded, so it is not ordered with commands that are still
    // waiting in the stream.
    if (m_Backend != nullptr)
        m_Backend->ReservedSlot123();
}

int32_t GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_Backend != nullptr ? m_Backend->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int32_t GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_Backend != nullptr ? m_Backend->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

int32_t GfxDeviceClient::ReservedQuery190()
{
    return m_Backend != nullptr ? m_Backend->ReservedQuery190() : GfxDevice::ReservedQuery190();
}

void GfxDeviceClient::ReloadResources()
{
    // The backend reloads its own resources when it recovers (HandleInvalidState).
}
