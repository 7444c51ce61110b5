/*
 * Stands in for a graphics device in tests and writes down the calls it gets instead of driving a
 * GPU. Each override first passes its slot number, name and arguments to Record, which turns the
 * arguments into text through the ArgText overloads and appends an entry to calls. It then
 * forwards to GfxThreadableDevice, works on its own members, or stops there. Because logging comes
 * first, calls that the base makes back into the device follow the call that caused them. Buffers
 * hold real bytes in memory and belong to the device until they are deleted or the device dies.
 */
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
// Quotes the text, so an empty string shows as two quote marks and differs from a null pointer,
// which shows as the bare word null. As a non-template it wins over the generic ArgText for const
// char*, so names and shader source are logged as text and not as addresses.
std::string ArgText(const char* text)
{
    return text != nullptr ? "\"" + std::string(text) + "\"" : "null";
}

// Takes real bool values only. A pointer could convert to bool too, but the generic template below
// matches it exactly and is chosen instead, so pointers are not logged as true.
std::string ArgText(bool value)
{
    return value ? "true" : "false";
}

// %g keeps six significant digits and drops trailing zeros: 1.0f gives 1, 0.1f gives 0.1 and
// 0.5235988f gives 0.523599. Floats that differ only past the sixth digit therefore log the same
// text.
std::string ArgText(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// Components are parted by spaces, since Record parts whole arguments with commas: opaque red is
// (1 0 0 1).
std::string ArgText(const ColorRGBAf& c)
{
    return "(" + ArgText(c.r) + " " + ArgText(c.g) + " " + ArgText(c.b) + " " + ArgText(c.a) + ")";
}

// Gives x, y, width and height in that order, so a rectangle 64 wide and 32 high at the origin is
// [0 0 64 32].
std::string ArgText(const RectInt& r)
{
    return "[" + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height) + "]";
}

// Writes the sixteen elements in the order of operator[]; the identity gives m(1 0 0 0 0 1 0 0 0 0
// 1 0 0 0 0 1).
std::string ArgText(const Matrix4x4f& m)
{
    std::string text = "m(";
    for (int i = 0; i < 16; ++i)
        text += (i == 0 ? "" : " ") + ArgText(m[i]);
    return text + ")";
}

// Null is handled apart because the text that %p gives for it depends on the C library. Other
// addresses change from run to run, so they are good for comparing with pointers of the same run,
// not with fixed text.
std::string PointerText(const void* pointer)
{
    if (pointer == nullptr)
        return "null";
    char text[32];
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

// Names the surfaces by address, so two setups read the same only if they use the same surface
// objects. With no colour surface and no depth the text is {colors depth null mip 0 face 0}. Load
// actions are not part of it, so a test can't check them from the log.
std::string ArgText(const RenderTargetSetup& setup)
{
    std::string text = "{colors";
    // Both limits matter: colorCount says how many entries are in use, and kMaxColorSurfaces keeps
    // an oversized count from running past the array. A count of zero or less lists none.
    for (int32_t i = 0; i < setup.colorCount && i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        text += " " + PointerText(setup.color[i]);
    return text + " depth " + PointerText(setup.depth) + " mip " + std::to_string(setup.mipLevel) + " face " +
           std::to_string(setup.cubemapFace) + "}";
}

// The write mask comes first, then source factor, destination factor and operation for colour, the
// same three for alpha, and last the alpha-to-mask flag. Factors and operations come out as plain
// numbers.
std::string ArgText(const GfxBlendState& b)
{
    const auto n = [](uint32_t value) { return std::to_string(value); };
    return "{mask " + n(b.renderTargetWriteMask) + " color " + n(b.srcBlend) + " " + n(b.dstBlend) + " op " +
           n(b.blendOp) + " alpha " + n(b.srcBlendAlpha) + " " + n(b.dstBlendAlpha) + " op " + n(b.blendOpAlpha) +
           " alphaToMask " + ArgText(b.alphaToMask) + "}";
}

std::string ArgText(const GfxStencilState& s)
{
    // Four numbers for a face: the compare function, then the operations on pass, on stencil fail
    // and on depth fail.
    const auto face = [](const GfxStencilFaceState& f) {
        return std::to_string(f.stencilFunc) + " " + std::to_string(f.stencilPassOp) + " " +
               std::to_string(f.stencilFailOp) + " " + std::to_string(f.stencilZFailOp);
    };
    return "{enable " + ArgText(s.stencilEnable) + " read " + std::to_string(s.readMask) + " write " +
           std::to_string(s.writeMask) + " front " + face(s.front) + " back " + face(s.back) + "}";
}

// A device makes one object per distinct description and keeps it while it lives.
template <class Object, class Description>
Object* FindOrAddState(std::deque<Object>& objects, const Description& description)
{
    // A linear search by the description's own equality. A match hands back the earlier object, so
    // equal descriptions yield equal pointers and a test can compare states by address.
    for (Object& object : objects)
        if (object.sourceState == description)
            return &object;
    // The container matters here: push_back on a deque leaves references to its existing elements
    // valid, so state pointers handed out earlier still hold. A vector could move its elements and
    // leave callers with dangling pointers.
    objects.push_back(Object{description});
    return &objects.back();
}

// Catches the types without an overload of their own. On an equal match a non-template overload
// wins, so bool, float, colours and matrices don't reach it, while int32_t does, because the
// template fits it exactly and the bool and float overloads would need a conversion.
template <class T>
std::string ArgText(const T& value)
{
    // A function pointer can't be static_cast to const void*, so this test comes ahead of the
    // general pointer one. It logs only whether a function was given, so two different callbacks
    // read alike. A class type without an overload falls through to the last branch and shows as &
    // and its address. GfxDepthState and GfxRasterState are such types: the log says where the
    // description was, not what it held.
    if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>)
        return value != nullptr ? "function" : "null";
    else if constexpr (std::is_pointer_v<T>)
        return PointerText(static_cast<const void*>(value));
    else if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<int64_t>(value));
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else if constexpr (std::is_floating_point_v<T>)
        return ArgText(static_cast<float>(value));
    else
        return "&" + PointerText(&value);
}
} // namespace

// Starts with identity matrices, so the matrix getters give defined values before a setter has
// run, then marks the base device as initialised.
RecordingGfxDevice::RecordingGfxDevice(int32_t renderer) : GfxThreadableDevice(renderer)
{
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    SetInitialised();
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // The teardown below runs through methods that log, SyncAllGeometryJobs among them. With
    // recording off, Record returns at once and they add no entries.
    recording = false;
    SyncAllGeometryJobs();
    // Jobs are synced before the resources and buffers they may still be working on are released.
    ReleaseSharedResources();
    ReleaseDynamicVBO();
    // Walks a copy, since FreeBuffer erases the buffer from m_Buffers and that would invalidate
    // the iterator of a loop over the set itself. Buffers deleted during the steps above have left
    // the set by now, so none is freed twice.
    for (GfxBuffer* buffer : std::set<GfxBuffer*>(m_Buffers))
        FreeBuffer(buffer);
    FreeAllSurfaces();
}

// Const, so that getters can log themselves as well as setters. The slot and name are given by
// hand at the call, so a new override has to pass its own.
template <class... Args>
void RecordingGfxDevice::Record(int32_t slot, const char* name, const Args&... args) const
{
    // Turning recording off silences the log only; the overrides still store their state, count
    // frames and forward to the base.
    if (!recording)
        return;
    // The fold below runs from left to right. No ArgText returns an empty string, so the text is
    // empty only ahead of the first argument and the comma is left out just there:
    // SetStencilRefBits(3) logs 3, and ImmediateVertex(0, 1, 0.5) logs 0, 1, 0.5. A call without
    // arguments logs an empty string.
    std::string arguments;
    ((arguments += (arguments.empty() ? "" : ", ") + ArgText(args)), ...);
    // The thread id lets a test tell calls made on a render worker from those made on its own
    // thread.
    calls.push_back({slot, name, arguments, std::this_thread::get_id()});
}

// Index and vertex buffers both come from here. Besides being linked with the base, the buffer is
// entered in m_Buffers, and membership of that set is what later marks a pointer as a live buffer
// of this device.
GfxBuffer* RecordingGfxDevice::MakeBuffer(int32_t kind)
{
    RecordedBuffer* buffer = MIREL_NEW(RecordedBuffer, kMemGfxDevice);
    buffer->kind = kind;
    LinkBuffer(buffer);
    m_Buffers.insert(buffer);
    return buffer;
}

void RecordingGfxDevice::FreeBuffer(GfxBuffer* buffer)
{
    // The erase looks the buffer up by address alone and returns 0 when it is not in the set. A
    // second delete or another device's buffer is therefore left alone, and the pointer is not
    // followed.
    if (buffer == nullptr || m_Buffers.erase(buffer) == 0)
        return;
    // Unlinked while the object still exists, so the base isn't left with a pointer to freed
    // memory.
    UnlinkBuffer(buffer);
    // Cast back to the type that MakeBuffer allocated, so that the byte vector is destroyed along
    // with the buffer.
    MIREL_DELETE(static_cast<RecordedBuffer*>(buffer), kMemGfxDevice);
}

// Names in call order with repeats kept, so a whole sequence can be compared in one go.
std::vector<std::string> RecordingGfxDevice::CallNames() const
{
    std::vector<std::string> names;
    for (const GfxDeviceCall& call : calls)
        names.push_back(call.name);
    return names;
}

// The order follows the log, not the filter: with BeginFrame, Clear and EndFrame logged, a filter
// of EndFrame and BeginFrame gives BeginFrame, EndFrame. A name listed twice in the filter is
// reported twice for each call, and an empty filter gives an empty result.
std::vector<std::string> RecordingGfxDevice::CallNames(const std::vector<std::string>& only) const
{
    std::vector<std::string> names;
    for (const GfxDeviceCall& call : calls)
        for (const std::string& name : only)
            if (call.name == name)
                names.push_back(call.name);
    return names;
}

// Returns copies of whole entries, with slot, arguments and thread, so the result stays good when
// calls grows or is cleared.
std::vector<GfxDeviceCall> RecordingGfxDevice::CallsOf(const std::string& name) const
{
    std::vector<GfxDeviceCall> found;
    for (const GfxDeviceCall& call : calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

void RecordingGfxDevice::InvalidateState()
{
    Record(2, "InvalidateState");
    GfxThreadableDevice::InvalidateState();
}

void RecordingGfxDevice::BeforePluginEvent()
{
    Record(3, "BeforePluginEvent");
    GfxThreadableDevice::BeforePluginEvent();
}

void RecordingGfxDevice::AfterPluginEvent()
{
    Record(4, "AfterPluginEvent");
    GfxThreadableDevice::AfterPluginEvent();
}

// Queries are logged like commands, so a test that compares the full list of names must reckon
// with the getters that the tested code calls.
int32_t RecordingGfxDevice::GetAPILevel() const
{
    Record(5, "GetAPILevel");
    return GfxThreadableDevice::GetAPILevel();
}

void RecordingGfxDevice::SetMaxBufferedFrames(int32_t frames)
{
    Record(6, "SetMaxBufferedFrames", frames);
    GfxThreadableDevice::SetMaxBufferedFrames(frames);
}

// No pixels are touched. The colour is kept in lastClearColor whatever clearFlags says, and also
// while recording is off.
void RecordingGfxDevice::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    Record(7, "Clear", clearFlags, color, depth, stencil);
    lastClearColor = color;
}

void RecordingGfxDevice::SetInvertProjectionMatrix(bool invert)
{
    Record(8, "SetInvertProjectionMatrix", invert);
    GfxThreadableDevice::SetInvertProjectionMatrix(invert);
}

void RecordingGfxDevice::BlendBarrier()
{
    Record(9, "BlendBarrier");
    GfxThreadableDevice::BlendBarrier();
}

// Asking twice for the same description gives the same pointer, but both calls are logged, so the
// number of entries is not the number of states.
DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    Record(10, "CreateBlendState", state);
    return FindOrAddState(m_BlendStates, state);
}

// The entry shows only the address of the caller's description. Its values can be read from
// sourceState of the object returned.
DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    Record(11, "CreateDepthState", state);
    return FindOrAddState(m_DepthStates, state);
}

// Unlike depth and raster states, the description itself is in the log, with its masks and both
// faces.
DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    Record(12, "CreateStencilState", state);
    return FindOrAddState(m_StencilStates, state);
}

DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    Record(13, "CreateRasterState", state);
    return FindOrAddState(m_RasterStates, state);
}

// Binding is logged and nothing more. The address is the one that CreateBlendState returned, which
// lets a test link the two calls.
void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state)
{
    Record(14, "SetBlendState", state);
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    Record(15, "SetRasterState", state);
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    Record(16, "SetDepthState", state);
}

// The reference value arrives apart from the state object, so one state can be bound with several
// references; the entry shows both.
void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    Record(17, "SetStencilState", state, stencilRef);
}

void RecordingGfxDevice::SetStencilRefBits(uint32_t bits)
{
    Record(18, "SetStencilRefBits", bits);
    GfxThreadableDevice::SetStencilRefBits(bits);
}

// Kept in this class for GetSRGBWrite; the base's own version is not called.
void RecordingGfxDevice::SetSRGBWrite(bool enabled)
{
    Record(19, "SetSRGBWrite", enabled);
    m_SRGBWrite = enabled;
}

bool RecordingGfxDevice::GetSRGBWrite()
{
    Record(20, "GetSRGBWrite");
    return m_SRGBWrite;
}

// The flag is stored through StoreInvertCulling and not by forwarding to the base's
// SetInvertCulling. SetForceCullMode below follows the same pattern.
void RecordingGfxDevice::SetInvertCulling(bool invert)
{
    Record(21, "SetInvertCulling", invert);
    StoreInvertCulling(invert);
}

void RecordingGfxDevice::SetForceCullMode(int32_t cullMode)
{
    Record(22, "SetForceCullMode", cullMode);
    StoreForcedCullMode(cullMode);
}

void RecordingGfxDevice::SetWireframe(bool wireframe)
{
    Record(23, "SetWireframe", wireframe);
    m_Wireframe = wireframe;
}

bool RecordingGfxDevice::GetWireframe() const
{
    Record(24, "GetWireframe");
    return m_Wireframe;
}

// Does not write m_World itself. If the base goes through SetWorldMatrix, that call shows as a
// further entry after this one.
void RecordingGfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType)
{
    Record(25, "SetWorldMatrixAndType", matrix, transformType);
    GfxThreadableDevice::SetWorldMatrixAndType(matrix, transformType);
}

void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    Record(26, "SetWorldMatrix", matrix);
    m_World = matrix;
}

void RecordingGfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    Record(27, "SetViewMatrix", matrix);
    m_View = matrix;
    // A new view resets the world matrix, so the world has to be set after the view: setting world
    // W and then view V leaves a world-view matrix equal to V.
    m_World.SetIdentity();
}

// Keeps two matrices: the one given, for GetProjectionMatrix, and the one adapted for the device,
// for GetDeviceProjectionMatrix.
void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Record(28, "SetProjectionMatrix", matrix);
    m_Projection = matrix;
    // The conversion works in place, so it starts from a fresh copy and m_Projection stays as the
    // caller gave it.
    m_DeviceProjection = matrix;
    // This goes through the override further down, so one SetProjectionMatrix logs slot 28 and
    // then slot 34.
    CalculateDeviceProjectionMatrix(m_DeviceProjection, true, false);
}

// Multiplied anew on each call, with the view on the left and the world on the right, so there is
// no cached product to refresh when either matrix changes.
Matrix4x4f RecordingGfxDevice::GetWorldViewMatrix() const
{
    Record(29, "GetWorldViewMatrix");
    Matrix4x4f worldView;
    MultiplyMatrices4x4(m_View, m_World, worldView);
    return worldView;
}

// The reference is to the member, so a later SetWorldMatrix or SetViewMatrix changes what the
// caller sees through it. Copy the matrix to keep a value.
const Matrix4x4f& RecordingGfxDevice::GetWorldMatrix() const
{
    Record(30, "GetWorldMatrix");
    return m_World;
}

const Matrix4x4f& RecordingGfxDevice::GetViewMatrix() const
{
    Record(31, "GetViewMatrix");
    return m_View;
}

const Matrix4x4f& RecordingGfxDevice::GetProjectionMatrix() const
{
    Record(32, "GetProjectionMatrix");
    return m_Projection;
}

// Before the first SetProjectionMatrix this is the plain identity, which has not been through the
// conversion.
const Matrix4x4f& RecordingGfxDevice::GetDeviceProjectionMatrix() const
{
    Record(33, "GetDeviceProjectionMatrix");
    return m_DeviceProjection;
}

void RecordingGfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLConventions, bool invertY) const
{
    // The matrix is logged before the base changes it, so the entry holds the input and not the
    // result.
    Record(34, "CalculateDeviceProjectionMatrix", m, usesGLConventions, invertY);
    GfxThreadableDevice::CalculateDeviceProjectionMatrix(m, usesGLConventions, invertY);
}

void RecordingGfxDevice::SetLODFade(float fade)
{
    Record(35, "SetLODFade", fade);
    GfxThreadableDevice::SetLODFade(fade);
}

// Stops at the log; the flag doesn't reach the culling values that this device stores.
void RecordingGfxDevice::SetOddNegativeScale(bool oddNegativeScale)
{
    Record(36, "SetOddNegativeScale", oddNegativeScale);
}

// Stored as given, with no clamping to the size of the target, so GetViewport returns exactly what
// was set.
void RecordingGfxDevice::SetViewport(const RectInt& rect)
{
    Record(37, "SetViewport", rect);
    m_Viewport = rect;
}

RectInt RecordingGfxDevice::GetViewport() const
{
    Record(38, "GetViewport");
    return m_Viewport;
}

// Setting a rectangle also turns the scissor test on.
void RecordingGfxDevice::SetScissorRect(const RectInt& rect)
{
    Record(39, "SetScissorRect", rect);
    m_Scissor = rect;
    m_ScissorEnabled = true;
}

// Leaves m_Scissor alone, so GetScissorRect goes on returning the last rectangle while
// IsScissorEnabled says false.
void RecordingGfxDevice::DisableScissor()
{
    Record(40, "DisableScissor");
    m_ScissorEnabled = false;
}

bool RecordingGfxDevice::IsScissorEnabled() const
{
    Record(41, "IsScissorEnabled");
    return m_ScissorEnabled;
}

RectInt RecordingGfxDevice::GetScissorRect() const
{
    Record(42, "GetScissorRect");
    return m_Scissor;
}

// The bindings show as the address of the caller's array. The entry tells the stage and the count,
// but not which textures were bound.
void RecordingGfxDevice::SetTextures(int32_t shaderType, int32_t count, const GfxTextureBinding* textures)
{
    Record(43, "SetTextures", shaderType, count, textures);
}

void RecordingGfxDevice::SetTextureParams(TextureId texture, const GfxTextureParams& params)
{
    Record(44, "SetTextureParams", texture, params);
}

// The sheet shows as an address, so the log tells which sheet was used and not what values it held
// at the time.
void RecordingGfxDevice::SetShaderProperties(const ShaderPropertySheet& properties)
{
    Record(45, "SetShaderProperties", properties);
}

void RecordingGfxDevice::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    Record(46, "SetShaderPropertiesCopied", properties);
    GfxThreadableDevice::SetShaderPropertiesCopied(properties);
}

// The source is logged in full, in quotes, which lets a test look for a piece of it in the
// arguments. The output is logged by address, ahead of the base's work, so its results are not in
// the entry.
GpuProgram* RecordingGfxDevice::CreateGpuProgram(int32_t programType, const char* source, GpuProgramOutput& output)
{
    Record(47, "CreateGpuProgram", programType, source, &output);
    return GfxThreadableDevice::CreateGpuProgram(programType, source, output);
}

// Array parameters are pointers in C++, so both show as the addresses of the arrays and not as the
// programs in them.
void RecordingGfxDevice::SetShadersMainThread(const GpuProgram* const programs[kShaderTypeCount],
                                              const GpuProgramParameters* const parameters[kShaderTypeCount])
{
    Record(48, "SetShadersMainThread", programs, parameters);
    GfxThreadableDevice::SetShadersMainThread(programs, parameters);
}

// Tests bit shaderType of activeShaderStages: a mask of 5 makes stages 0 and 2 active and stage 1
// not. The override looks at that mask alone and not at the programs that were last set.
bool RecordingGfxDevice::IsShaderActive(int32_t shaderType) const
{
    Record(49, "IsShaderActive", shaderType);
    // The range is tested first, as a shift by a negative count is undefined in C++. Stage 31 is
    // the highest that can be active; others answer false.
    return shaderType >= 0 && shaderType < 32 && ((activeShaderStages >> shaderType) & 1u) != 0;
}

void RecordingGfxDevice::DestroySubProgram(SubProgram* subProgram)
{
    // Logged while the object still exists. After DeleteSubProgram the address in the entry is
    // good only for comparison.
    Record(50, "DestroySubProgram", subProgram);
    DeleteSubProgram(subProgram);
}

void RecordingGfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    Record(51, "DestroyGpuProgram", program);
    GfxThreadableDevice::DestroyGpuProgram(program);
}

void RecordingGfxDevice::CreateConstantBuffer(int32_t name, int32_t size)
{
    Record(52, "CreateConstantBuffer", name, size);
    GfxThreadableDevice::CreateConstantBuffer(name, size);
}

GfxBuffer* RecordingGfxDevice::CreateIndexBuffer()
{
    Record(53, "CreateIndexBuffer");
    return MakeBuffer(kGfxBufferIndex);
}

// Differs from the index version only in the kind stored on the buffer. A new buffer has no bytes
// until UpdateBuffer gives it a size.
GfxBuffer* RecordingGfxDevice::CreateVertexBuffer()
{
    Record(54, "CreateVertexBuffer");
    return MakeBuffer(kGfxBufferVertex);
}

// Sets the buffer's size and its whole content; there is no partial update here. The usage, mode
// and flags are logged and otherwise not used.
void RecordingGfxDevice::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size, const void* data,
                                      uint32_t flags)
{
    Record(55, "UpdateBuffer", buffer, usage, mode, size, data, flags);
    // A null, deleted or foreign buffer is logged and then ignored. The lookup has to come before
    // the cast, which relies on the object being a RecordedBuffer made by MakeBuffer.
    if (buffer == nullptr || m_Buffers.count(buffer) == 0)
        return;
    std::vector<uint8_t>& bytes = static_cast<RecordedBuffer*>(buffer)->bytes;
    // Old content is dropped and the new bytes start as zero. With size 8 and null data the buffer
    // becomes eight zero bytes, which makes room for a later BeginBufferWrite. A pointer from an
    // earlier BeginBufferWrite may no longer hold, since the vector can move its storage.
    bytes.assign(size, 0);
    if (data != nullptr)
        std::memcpy(bytes.data(), data, size);
    // The size is kept on the buffer's base part too, where code that knows only GfxBuffer can
    // read it.
    buffer->size = size;
}

// Hands out a pointer straight into the buffer's bytes, so what the caller writes is in the buffer
// at once. The pointer holds until the next UpdateBuffer or DeleteBuffer of that buffer.
void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    Record(56, "BeginBufferWrite", buffer, offset, size);
    // Clearing bufferWritesSucceed makes the request fail whatever the buffer, which lets a test
    // drive its caller's failure path.
    if (!bufferWritesSucceed || buffer == nullptr || m_Buffers.count(buffer) == 0)
        return nullptr;
    std::vector<uint8_t>& bytes = static_cast<RecordedBuffer*>(buffer)->bytes;
    // Written as a subtraction after the offset check, so that a huge size can't wrap around in
    // offset + size. For a buffer of 16 bytes, offset 12 passes with size 4 and fails with size 5;
    // offset 16 passes only with size 0.
    if (offset > bytes.size() || size > bytes.size() - offset)
        return nullptr;
    return bytes.data() + offset;
}

// Nothing is copied back here, as the writes have already landed in the buffer's bytes.
void RecordingGfxDevice::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    Record(57, "EndBufferWrite", buffer, bytesWritten);
    GfxThreadableDevice::EndBufferWrite(buffer, bytesWritten);
}

// Deleting null or an already deleted buffer leaves an entry in the log and has no other effect.
void RecordingGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    Record(58, "DeleteBuffer", buffer);
    FreeBuffer(buffer);
}

VertexDeclaration* RecordingGfxDevice::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    Record(59, "GetVertexDeclaration", layout);
    return GfxThreadableDevice::GetVertexDeclaration(layout);
}

// The log text has only the addresses of the streams and ranges, so their contents are kept apart,
// in draws.
void RecordingGfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams,
                                     int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                     VertexDeclaration* declaration, uint32_t channels)
{
    Record(60, "DrawBuffers", indexBuffer, vertexStreams, streamCount, ranges, rangeCount, declaration, channels);
    // Copies the arrays, which belong to the caller and may be gone or reused after the call. This
    // is held back while recording is off, just as in Record, so a logged DrawBuffers and its
    // entry in draws come in pairs, in the same order. The max turns a negative count into an
    // empty range instead of an end that lies before its start.
    if (recording)
        draws.push_back({indexBuffer,
                         std::vector<VertexStreamSource>(vertexStreams, vertexStreams + std::max(streamCount, 0)),
                         std::vector<DrawBuffersRange>(ranges, ranges + std::max(rangeCount, 0)), declaration,
                         channels});
    // The base gets the caller's own arrays and counts, without the lower limit of zero applied to
    // the copies.
    GfxThreadableDevice::DrawBuffers(indexBuffer, vertexStreams, streamCount, ranges, rangeCount, declaration,
                                     channels);
}

// The job function shows just as the word function, or as null, and data as the address of the
// caller's job data.
void RecordingGfxDevice::ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count)
{
    Record(61, "ScheduleGeometryJobs", function, data, count);
    GfxThreadableDevice::ScheduleGeometryJobs(function, data, count);
}

// The entry is made before the base runs, so it has the address of outChunk and not the handle
// written there.
void RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count,
                                                        int32_t topology, DynamicVBOChunkHandle* outChunk)
{
    Record(62, "ScheduleDynamicVBOGeometryJobs", function, data, count, topology, outChunk);
    GfxThreadableDevice::ScheduleDynamicVBOGeometryJobs(function, data, count, topology, outChunk);
}

void RecordingGfxDevice::SyncGeometryJob(GeometryJobFence fence)
{
    Record(63, "SyncGeometryJob", fence);
    GfxThreadableDevice::SyncGeometryJob(fence);
}

// The destructor also calls this, with recording already off, so that last sync leaves no entry.
void RecordingGfxDevice::SyncAllGeometryJobs()
{
    Record(64, "SyncAllGeometryJobs");
    GfxThreadableDevice::SyncAllGeometryJobs();
}

void RecordingGfxDevice::AddStaticBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
{
    Record(65, "AddStaticBatchStats", primitives, vertices, objects);
    GfxThreadableDevice::AddStaticBatchStats(primitives, vertices, objects);
}

void RecordingGfxDevice::BeginDynamicBatch(const VertexChannelsLayout& layout, uint32_t channels, int32_t stride,
                                           VertexDeclaration* declaration, int32_t maxVertices, int32_t maxIndices,
                                           int32_t topology)
{
    Record(66, "BeginDynamicBatch", layout, channels, stride, declaration, maxVertices, maxIndices, topology);
    GfxThreadableDevice::BeginDynamicBatch(layout, channels, stride, declaration, maxVertices, maxIndices, topology);
}

// The transform is logged by value, all sixteen numbers, while vertices and indices show as
// addresses beside their counts.
void RecordingGfxDevice::DynamicBatchMesh(const Matrix4x4f& transform, const void* vertices, int32_t firstVertex,
                                          int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                                          uint32_t options)
{
    Record(67, "DynamicBatchMesh", transform, vertices, firstVertex, vertexCount, indices, indexCount, options);
    GfxThreadableDevice::DynamicBatchMesh(transform, vertices, firstVertex, vertexCount, indices, indexCount, options);
}

// The batching itself is the base's. If it draws through DrawBuffers, that draw gets entries of
// its own in calls and draws, after this one.
void RecordingGfxDevice::EndDynamicBatch(int32_t transformType)
{
    Record(68, "EndDynamicBatch", transformType);
    GfxThreadableDevice::EndDynamicBatch(transformType);
}

void RecordingGfxDevice::AddDynamicBatchStats(int32_t primitives, int32_t vertices, int32_t objects)
{
    Record(69, "AddDynamicBatchStats", primitives, vertices, objects);
    GfxThreadableDevice::AddDynamicBatchStats(primitives, vertices, objects);
}

void RecordingGfxDevice::AddSetPassCall()
{
    Record(70, "AddSetPassCall");
    GfxThreadableDevice::AddSetPassCall();
}

// The address is logged before the base gets the object and may release it. When a test reads the
// entry the object may be gone, so the address is for comparison only. The same holds for the two
// release calls below.
void RecordingGfxDevice::ReleaseSharedVertexData(ThreadSharedObject* object)
{
    Record(71, "ReleaseSharedVertexData", object);
    GfxThreadableDevice::ReleaseSharedVertexData(object);
}

void RecordingGfxDevice::ReleaseSharedTextureData(ThreadSharedObject* object)
{
    Record(72, "ReleaseSharedTextureData", object);
    GfxThreadableDevice::ReleaseSharedTextureData(object);
}

void RecordingGfxDevice::ReleaseAsyncCommandArgs(ThreadSharedObject* object)
{
    Record(73, "ReleaseAsyncCommandArgs", object);
    GfxThreadableDevice::ReleaseAsyncCommandArgs(object);
}

// Pose buffers come from the base and do not enter m_Buffers, so UpdateBuffer and DeleteBuffer
// don't accept them; they have their own calls.
GfxSkinPoseBuffer* RecordingGfxDevice::CreateSkinPoseBuffer()
{
    Record(74, "CreateSkinPoseBuffer");
    return GfxThreadableDevice::CreateSkinPoseBuffer();
}

void RecordingGfxDevice::DeleteSkinPoseBuffer(GfxSkinPoseBuffer* buffer)
{
    Record(75, "DeleteSkinPoseBuffer", buffer);
    GfxThreadableDevice::DeleteSkinPoseBuffer(buffer);
}

// Only the address of the matrices and the bone count are logged; the poses themselves are not.
void RecordingGfxDevice::UpdateSkinPoseBuffer(GfxSkinPoseBuffer* buffer, const Matrix4x4f* poses, int32_t boneCount)
{
    Record(76, "UpdateSkinPoseBuffer", buffer, poses, boneCount);
    GfxThreadableDevice::UpdateSkinPoseBuffer(buffer, poses, boneCount);
}

void RecordingGfxDevice::SkinOnGPU(const SkinMeshInfo& skin)
{
    Record(77, "SkinOnGPU", skin);
    GfxThreadableDevice::SkinOnGPU(skin);
}

// Keeps a copy of the whole setup, from which the getters for the active colour and depth surfaces
// and the target count answer. The surface pointers in it are borrowed, so the surfaces have to
// outlive their use through those getters.
void RecordingGfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    Record(78, "SetRenderTargets", setup);
    m_Targets = setup;
}

RenderSurfaceBase* RecordingGfxDevice::CreateRenderColorSurface(TextureId texture, int32_t width, int32_t height,
                                                                int32_t depth, int32_t samples, int32_t dimension,
                                                                int32_t colorFormat, int32_t createFlags)
{
    Record(79, "CreateRenderColorSurface", texture, width, height, depth, samples, dimension, colorFormat, createFlags);
    return GfxThreadableDevice::CreateRenderColorSurface(texture, width, height, depth, samples, dimension, colorFormat,
                                                         createFlags);
}

RenderSurfaceBase* RecordingGfxDevice::CreateRenderDepthSurface(TextureId texture, int32_t width, int32_t height,
                                                                int32_t samples, int32_t dimension, int32_t depthFormat,
                                                                int32_t createFlags)
{
    Record(80, "CreateRenderDepthSurface", texture, width, height, samples, dimension, depthFormat, createFlags);
    return GfxThreadableDevice::CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat,
                                                         createFlags);
}

// The parameter is a reference to the caller's pointer. Its value is logged before the base runs,
// so the entry names the surface even if the base resets the pointer.
void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    Record(81, "DestroyRenderSurface", surface);
    GfxThreadableDevice::DestroyRenderSurface(surface);
}

// Stops at the log: no pixels move and neither surface changes.
void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    Record(82, "ResolveColorSurface", source, destination);
}

void RecordingGfxDevice::ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    Record(83, "ResolveDepthIntoTexture", color, depth);
    GfxThreadableDevice::ResolveDepthIntoTexture(color, depth);
}

// The caller's pointer is left as it is, although the reference would allow replacing it.
void RecordingGfxDevice::DiscardContents(RenderSurfaceBase*& surface)
{
    Record(84, "DiscardContents", surface);
}

void RecordingGfxDevice::ResetClearedFlagOfActiveTargets()
{
    Record(85, "ResetClearedFlagOfActiveTargets");
    GfxThreadableDevice::ResetClearedFlagOfActiveTargets();
}

void RecordingGfxDevice::ResetClearedFlag(RenderSurfaceBase* surface)
{
    Record(86, "ResetClearedFlag", surface);
    GfxThreadableDevice::ResetClearedFlag(surface);
}

// Slots from colorCount upwards are not in use, so they answer null instead of what the array
// holds there. With one colour target, index 0 gives its surface, and indices 1 and -1 give null.
RenderSurfaceBase* RecordingGfxDevice::GetActiveRenderColorSurface(int32_t index) const
{
    Record(87, "GetActiveRenderColorSurface", index);
    return index >= 0 && index < m_Targets.colorCount ? m_Targets.color[index] : nullptr;
}

RenderSurfaceBase* RecordingGfxDevice::GetActiveRenderDepthSurface() const
{
    Record(88, "GetActiveRenderDepthSurface");
    return m_Targets.depth;
}

// Gives the count from the last setup as it was passed in, without the upper limit that the log
// text applies.
int32_t RecordingGfxDevice::GetActiveRenderTargetCount() const
{
    Record(89, "GetActiveRenderTargetCount");
    return m_Targets.colorCount;
}

// Left to the base, and so is the height; the override does not work the size out from m_Targets.
// Getters that the base calls on the way are logged after this entry.
int32_t RecordingGfxDevice::GetActiveRenderTargetWidth() const
{
    Record(90, "GetActiveRenderTargetWidth");
    return GfxThreadableDevice::GetActiveRenderTargetWidth();
}

int32_t RecordingGfxDevice::GetActiveRenderTargetHeight() const
{
    Record(91, "GetActiveRenderTargetHeight");
    return GfxThreadableDevice::GetActiveRenderTargetHeight();
}

RenderSurfaceBase* RecordingGfxDevice::GetBackBufferColorSurface() const
{
    Record(92, "GetBackBufferColorSurface");
    return GfxThreadableDevice::GetBackBufferColorSurface();
}

RenderSurfaceBase* RecordingGfxDevice::GetBackBufferDepthSurface() const
{
    Record(93, "GetBackBufferDepthSurface");
    return GfxThreadableDevice::GetBackBufferDepthSurface();
}

void RecordingGfxDevice::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    Record(94, "SetBackBufferColorDepthSurface", color, depth);
    GfxThreadableDevice::SetBackBufferColorDepthSurface(color, depth);
}

// Reports the size of this device's own surface record and not of RenderSurfaceBase, so storage
// sized from it has room for the whole RecordedSurface.
int32_t RecordingGfxDevice::GetRenderSurfaceRecordSize() const
{
    Record(95, "GetRenderSurfaceRecordSize");
    return static_cast<int32_t>(sizeof(RecordedSurface));
}

RenderSurfaceBase* RecordingGfxDevice::AllocRenderSurface(bool color)
{
    Record(96, "AllocRenderSurface", color);
    return GfxThreadableDevice::AllocRenderSurface(color);
}

void RecordingGfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    Record(97, "DeallocRenderSurface", surface);
    GfxThreadableDevice::DeallocRenderSurface(surface);
}

// No storage is made for the surface. The answer is whatever surfacesSucceed says, so a test can
// play out a failed creation.
bool RecordingGfxDevice::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int32_t colorFormat)
{
    Record(98, "CreateColorSurfacePlatform", surface, colorFormat);
    return surfacesSucceed;
}

// Shares its switch with the colour version: with surfacesSucceed off, both kinds fail.
bool RecordingGfxDevice::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int32_t depthFormat)
{
    Record(99, "CreateDepthSurfacePlatform", surface, depthFormat);
    return surfacesSucceed;
}

// Has nothing to free, as the two platform creation steps above allocate nothing.
void RecordingGfxDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    Record(100, "DestroyRenderSurfacePlatform", surface);
}

void RecordingGfxDevice::CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const
{
    Record(101, "CopyRenderSurfaceRecord", destination, source);
    GfxThreadableDevice::CopyRenderSurfaceRecord(destination, source);
}

bool RecordingGfxDevice::IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat,
                                                   int32_t depthFormat) const
{
    Record(102, "IsRenderTargetConfigValid", width, height, colorFormat, depthFormat);
    return GfxThreadableDevice::IsRenderTargetConfigValid(width, height, colorFormat, depthFormat);
}

void RecordingGfxDevice::HintRenderSurface(RenderSurfaceBase* surface, int32_t mode, int32_t face)
{
    Record(103, "HintRenderSurface", surface, mode, face);
}

// The new identifier is not in the entry, as logging comes before the base hands it out. A test
// takes it from the return value and can then look for it in the arguments of later calls.
TextureId RecordingGfxDevice::CreateTextureID()
{
    Record(104, "CreateTextureID");
    return GfxThreadableDevice::CreateTextureID();
}

void RecordingGfxDevice::FreeTextureID(TextureId texture)
{
    Record(105, "FreeTextureID", texture);
    GfxThreadableDevice::FreeTextureID(texture);
}

// The native texture comes as a void pointer and shows as an address, whatever type stands behind
// it.
void RecordingGfxDevice::RegisterNativeTexture(TextureId id, void* nativeTexture, int32_t dimension)
{
    Record(106, "RegisterNativeTexture", id, nativeTexture, dimension);
    GfxThreadableDevice::RegisterNativeTexture(id, nativeTexture, dimension);
}

void RecordingGfxDevice::UnregisterNativeTexture(TextureId id)
{
    Record(107, "UnregisterNativeTexture", id);
    GfxThreadableDevice::UnregisterNativeTexture(id);
}

// The pixels are not kept: the entry shows the address and byte count of the data beside the size,
// format and mip count. Nothing is forwarded to the base, and the other plain uploads below work
// in the same way.
void RecordingGfxDevice::UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                         int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                         uint32_t uploadFlags, int32_t colorSpace)
{
    Record(108, "UploadTexture2D", texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
           colorSpace);
}

// The region is logged by value, so the updated rectangle can be checked from the text: a 4 by 4
// block at 2, 2 reads [2 2 4 4].
void RecordingGfxDevice::UploadTextureSubData2D(TextureId texture, const uint8_t* data, size_t dataSize,
                                                int32_t mipLevel, const RectInt& region, int32_t format,
                                                int32_t colorSpace)
{
    Record(109, "UploadTextureSubData2D", texture, data, dataSize, mipLevel, region, format, colorSpace);
}

void RecordingGfxDevice::UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                           int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                           int32_t colorSpace)
{
    Record(110, "UploadTextureCube", texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags,
           colorSpace);
}

void RecordingGfxDevice::UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                         int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                         uint32_t uploadFlags)
{
    Record(111, "UploadTexture3D", texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
}

// Does not give the identifier back; that is the job of FreeTextureID, which has an entry of its
// own.
void RecordingGfxDevice::DeleteTexture(TextureId texture)
{
    Record(112, "DeleteTexture", texture);
}

std::pair<int32_t, int32_t> RecordingGfxDevice::CreateSparseTexture(TextureId texture, int32_t width, int32_t height,
                                                                    int32_t format, int32_t mipCount)
{
    Record(113, "CreateSparseTexture", texture, width, height, format, mipCount);
    return GfxThreadableDevice::CreateSparseTexture(texture, width, height, format, mipCount);
}

void RecordingGfxDevice::UploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mip,
                                                 const uint8_t* data, size_t size, int32_t rowPitch)
{
    Record(114, "UploadSparseTextureTile", texture, tileX, tileY, mip, data, size, rowPitch);
    GfxThreadableDevice::UploadSparseTextureTile(texture, tileX, tileY, mip, data, size, rowPitch);
}

// The test picks the answer through resetsStatsAfterFrame, so code can be run against both kinds
// of device.
bool RecordingGfxDevice::ResetsStatsAfterFrame() const
{
    Record(115, "ResetsStatsAfterFrame");
    return resetsStatsAfterFrame;
}

// Marks the base as inside a frame until EndFrame clears the mark. This is done with recording off
// as well.
void RecordingGfxDevice::BeginFrame()
{
    Record(116, "BeginFrame");
    SetInsideFrame(true);
}

void RecordingGfxDevice::EndFrame()
{
    Record(117, "EndFrame");
    SetInsideFrame(false);
}

// Counts with recording off too, so presentedFrames can be larger than the number of PresentFrame
// entries in the log.
void RecordingGfxDevice::PresentFrame()
{
    Record(118, "PresentFrame");
    ++presentedFrames;
}

// Does not raise presentedFrames itself; that number belongs to PresentFrame.
void RecordingGfxDevice::PresentFrameTo(RenderSurfaceBase* surface)
{
    Record(119, "PresentFrameTo", surface);
    GfxThreadableDevice::PresentFrameTo(surface);
}

void RecordingGfxDevice::AdvanceDynamicVBOFrame(uint32_t frame)
{
    Record(120, "AdvanceDynamicVBOFrame", frame);
    GfxThreadableDevice::AdvanceDynamicVBOFrame(frame);
}

// The answer is a plain switch set from outside, which lets a test act out a lost device.
bool RecordingGfxDevice::IsValidState()
{
    Record(121, "IsValidState");
    return valid;
}

// Reports recovers and leaves valid alone. With valid off and recovers on, a caller hears that the
// device came back, yet the next IsValidState still says false until the test sets valid.
bool RecordingGfxDevice::HandleInvalidState()
{
    Record(122, "HandleInvalidState");
    return recovers;
}

// The number in the name is the slot that is logged, as with the other reserved methods.
void RecordingGfxDevice::ReservedSlot123()
{
    Record(123, "ReservedSlot123");
    GfxThreadableDevice::ReservedSlot123();
}

// This device has no queued work of its own to wait for, so the call returns once it is logged.
void RecordingGfxDevice::FinishRendering()
{
    Record(124, "FinishRendering");
}

// The fence value is made after the entry is written, so it is not in the log. WaitOnCPUFence does
// log the fence it is given, and a test can compare that with the value returned here.
int32_t RecordingGfxDevice::InsertCPUFence()
{
    Record(125, "InsertCPUFence");
    return GfxThreadableDevice::InsertCPUFence();
}

int32_t RecordingGfxDevice::GetNextCPUFence()
{
    Record(126, "GetNextCPUFence");
    return GfxThreadableDevice::GetNextCPUFence();
}

void RecordingGfxDevice::WaitOnCPUFence(int32_t fence)
{
    Record(127, "WaitOnCPUFence", fence);
    GfxThreadableDevice::WaitOnCPUFence(fence);
}

void RecordingGfxDevice::AcquireContextOwnership()
{
    Record(128, "AcquireContextOwnership");
    GfxThreadableDevice::AcquireContextOwnership();
}

void RecordingGfxDevice::ReleaseContextOwnership()
{
    Record(129, "ReleaseContextOwnership");
    GfxThreadableDevice::ReleaseContextOwnership();
}

void RecordingGfxDevice::ImmediateShape(int32_t shape, float x, float y, float z, float size)
{
    Record(130, "ImmediateShape", shape, x, y, z, size);
    GfxThreadableDevice::ImmediateShape(shape, x, y, z, size);
}

// Each vertex makes an entry of its own, with its coordinates cut to six significant digits.
void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Record(131, "ImmediateVertex", x, y, z);
    GfxThreadableDevice::ImmediateVertex(x, y, z);
}

void RecordingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Record(132, "ImmediateNormal", x, y, z);
    GfxThreadableDevice::ImmediateNormal(x, y, z);
}

// The components are four separate arguments here, so red reads 1, 0, 0, 1 with commas, unlike a
// ColorRGBAf, which shows in brackets with spaces.
void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Record(133, "ImmediateColor", r, g, b, a);
    GfxThreadableDevice::ImmediateColor(r, g, b, a);
}

void RecordingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    Record(134, "ImmediateTexCoordAll", x, y, z);
    GfxThreadableDevice::ImmediateTexCoordAll(x, y, z);
}

void RecordingGfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    Record(135, "ImmediateTexCoord", unit, x, y, z);
    GfxThreadableDevice::ImmediateTexCoord(unit, x, y, z);
}

// The bindings show as an address or as null, so the log tells whether some were given but not
// what they map.
void RecordingGfxDevice::ImmediateBegin(int32_t mode, const ShaderChannelBindings* bindings)
{
    Record(136, "ImmediateBegin", mode, bindings);
    GfxThreadableDevice::ImmediateBegin(mode, bindings);
}

void RecordingGfxDevice::ImmediateEnd()
{
    Record(137, "ImmediateEnd");
    GfxThreadableDevice::ImmediateEnd();
}

// The empty braces make a false bool: the screenshot is refused and nothing is written to rgba32.
bool RecordingGfxDevice::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    Record(138, "CaptureScreenshot", left, bottom, width, height, rgba32);
    return {};
}

// Also answers false and leaves the image as it was, so a caller has to cope with a failed
// readback.
bool RecordingGfxDevice::ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width,
                                       int32_t height, int32_t destX, int32_t destY)
{
    Record(139, "ReadbackImage", image, left, bottom, width, height, destX, destY);
    return {};
}

// Stops at the log; the two surfaces keep their content.
void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                                               int32_t width, int32_t height)
{
    Record(140, "GrabIntoRenderTexture", color, depth, x, y, width, height);
}

void RecordingGfxDevice::BeforeDrawCall()
{
    Record(141, "BeforeDrawCall");
}

void RecordingGfxDevice::ReservedSlot142()
{
    Record(142, "ReservedSlot142");
    GfxThreadableDevice::ReservedSlot142();
}

void RecordingGfxDevice::SetActiveContext(void* context)
{
    Record(143, "SetActiveContext", context);
    GfxThreadableDevice::SetActiveContext(context);
}

void RecordingGfxDevice::ResetFrameStats()
{
    Record(144, "ResetFrameStats");
    GfxThreadableDevice::ResetFrameStats();
}

void RecordingGfxDevice::BeginStatsTimer()
{
    Record(145, "BeginStatsTimer");
    GfxThreadableDevice::BeginStatsTimer();
}

void RecordingGfxDevice::EndStatsTimer()
{
    Record(146, "EndStatsTimer");
    GfxThreadableDevice::EndStatsTimer();
}

void RecordingGfxDevice::SaveStats()
{
    Record(147, "SaveStats");
    GfxThreadableDevice::SaveStats();
}

void RecordingGfxDevice::RestoreStats()
{
    Record(148, "RestoreStats");
    GfxThreadableDevice::RestoreStats();
}

void RecordingGfxDevice::SynchronizeStats()
{
    Record(149, "SynchronizeStats");
    GfxThreadableDevice::SynchronizeStats();
}

void RecordingGfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    Record(150, "SetGlobalDepthBias", bias, slopeBias);
    GfxThreadableDevice::SetGlobalDepthBias(bias, slopeBias);
}

// The name is quoted in the log and a null name shows as the bare word null, so an empty name and
// a missing one can be told apart. The other naming calls below log in the same way.
void RecordingGfxDevice::SetTextureName(TextureId texture, const char* name)
{
    Record(151, "SetTextureName", texture, name);
    GfxThreadableDevice::SetTextureName(texture, name);
}

void RecordingGfxDevice::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    Record(152, "SetRenderSurfaceName", surface, name);
    GfxThreadableDevice::SetRenderSurfaceName(surface, name);
}

void RecordingGfxDevice::SetBufferName(GfxBuffer* buffer, const char* name)
{
    Record(153, "SetBufferName", buffer, name);
    GfxThreadableDevice::SetBufferName(buffer, name);
}

void RecordingGfxDevice::SetGpuProgramName(GpuProgram* program, const char* name)
{
    Record(154, "SetGpuProgramName", program, name);
    GfxThreadableDevice::SetGpuProgramName(program, name);
}

// Stops at the log and does not reach the base, so buffers and states stay as they are.
void RecordingGfxDevice::ReloadResources()
{
    Record(155, "ReloadResources");
}

void RecordingGfxDevice::FlushCommands()
{
    Record(156, "FlushCommands");
    GfxThreadableDevice::FlushCommands();
}

int32_t RecordingGfxDevice::GetDefaultRTFormat() const
{
    Record(157, "GetDefaultRTFormat");
    return GfxThreadableDevice::GetDefaultRTFormat();
}

int32_t RecordingGfxDevice::GetDefaultHDRRTFormat() const
{
    Record(158, "GetDefaultHDRRTFormat");
    return GfxThreadableDevice::GetDefaultHDRRTFormat();
}

void* RecordingGfxDevice::GetNativeGfxDevice()
{
    Record(159, "GetNativeGfxDevice");
    return GfxThreadableDevice::GetNativeGfxDevice();
}

void* RecordingGfxDevice::GetNativeTexturePointer(TextureId texture)
{
    Record(160, "GetNativeTexturePointer", texture);
    return GfxThreadableDevice::GetNativeTexturePointer(texture);
}

void RecordingGfxDevice::IssuePluginEvent(int32_t event)
{
    Record(161, "IssuePluginEvent", event);
    GfxThreadableDevice::IssuePluginEvent(event);
}

// The callback shows only as the word function, so the event number is what tells two entries
// apart.
void RecordingGfxDevice::IssuePluginEventCallback(PluginRenderEventFunction callback, int32_t event)
{
    Record(162, "IssuePluginEventCallback", callback, event);
    GfxThreadableDevice::IssuePluginEventCallback(callback, event);
}

int32_t RecordingGfxDevice::CreateComputeBufferID()
{
    Record(163, "CreateComputeBufferID");
    return GfxThreadableDevice::CreateComputeBufferID();
}

void RecordingGfxDevice::FreeComputeBufferID(int32_t buffer)
{
    Record(164, "FreeComputeBufferID", buffer);
    GfxThreadableDevice::FreeComputeBufferID(buffer);
}

void RecordingGfxDevice::SetComputeBufferData(int32_t buffer, const void* data, size_t size)
{
    Record(165, "SetComputeBufferData", buffer, data, size);
    GfxThreadableDevice::SetComputeBufferData(buffer, data, size);
}

// The destination shows as an address; bytes that the base reads back into it are not in the log.
void RecordingGfxDevice::GetComputeBufferData(int32_t buffer, void* destination, size_t size)
{
    Record(166, "GetComputeBufferData", buffer, destination, size);
    GfxThreadableDevice::GetComputeBufferData(buffer, destination, size);
}

void RecordingGfxDevice::CopyComputeBufferCount(int32_t source, int32_t destination, uint32_t offset)
{
    Record(167, "CopyComputeBufferCount", source, destination, offset);
    GfxThreadableDevice::CopyComputeBufferCount(source, destination, offset);
}

void RecordingGfxDevice::SetRandomWriteTargetTexture(int32_t index, TextureId texture)
{
    Record(168, "SetRandomWriteTargetTexture", index, texture);
    GfxThreadableDevice::SetRandomWriteTargetTexture(index, texture);
}

void RecordingGfxDevice::SetRandomWriteTargetBuffer(int32_t index, int32_t buffer)
{
    Record(169, "SetRandomWriteTargetBuffer", index, buffer);
    GfxThreadableDevice::SetRandomWriteTargetBuffer(index, buffer);
}

void RecordingGfxDevice::ClearRandomWriteTargets()
{
    Record(170, "ClearRandomWriteTargets");
    GfxThreadableDevice::ClearRandomWriteTargets();
}

bool RecordingGfxDevice::HasRandomWriteTargets() const
{
    Record(171, "HasRandomWriteTargets");
    return GfxThreadableDevice::HasRandomWriteTargets();
}

ComputeProgram* RecordingGfxDevice::CreateComputeProgram(const uint8_t* code, size_t size)
{
    Record(172, "CreateComputeProgram", code, size);
    return GfxThreadableDevice::CreateComputeProgram(code, size);
}

// Takes the pointer by reference, as DestroyRenderSurface does, and logs the value it had on
// entry.
void RecordingGfxDevice::DestroyComputeProgram(ComputeProgram*& program)
{
    Record(173, "DestroyComputeProgram", program);
    GfxThreadableDevice::DestroyComputeProgram(program);
}

void RecordingGfxDevice::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources* kernel,
                                                        std::vector<ComputeConstantBufferParam>* constantBuffers,
                                                        std::vector<ComputeUniformParam>* uniforms, bool updateOnly)
{
    Record(174, "ResolveComputeProgramResources", program, kernel, constantBuffers, uniforms, updateOnly);
    GfxThreadableDevice::ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, updateOnly);
}

// The identifiers come out through the array after the entry is made, so the log has the count and
// the array's address but not the new identifiers.
void RecordingGfxDevice::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outIdentifiers)
{
    Record(175, "CreateComputeConstantBuffers", count, sizes, outIdentifiers);
    GfxThreadableDevice::CreateComputeConstantBuffers(count, sizes, outIdentifiers);
}

void RecordingGfxDevice::DestroyComputeConstantBuffers(int32_t count, int32_t* identifiers)
{
    Record(176, "DestroyComputeConstantBuffers", count, identifiers);
    GfxThreadableDevice::DestroyComputeConstantBuffers(count, identifiers);
}

void RecordingGfxDevice::CreateComputeBuffer(int32_t identifier, size_t count, size_t stride, uint32_t flags)
{
    Record(177, "CreateComputeBuffer", identifier, count, stride, flags);
    GfxThreadableDevice::CreateComputeBuffer(identifier, count, stride, flags);
}

void RecordingGfxDevice::DestroyComputeBuffer(int32_t identifier)
{
    Record(178, "DestroyComputeBuffer", identifier);
    GfxThreadableDevice::DestroyComputeBuffer(identifier);
}

void RecordingGfxDevice::SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& parameter,
                                           size_t byteSize, const void* data)
{
    // Passing the address makes the entry a plain pointer; passing the struct itself would reach
    // the last branch of the generic ArgText and put & in front. UpdateComputeResources does the
    // same.
    Record(179, "SetComputeUniform", program, &parameter, byteSize, data);
    GfxThreadableDevice::SetComputeUniform(program, parameter, byteSize, data);
}

// The mask is logged as a decimal number, so one with bits 0 and 2 set reads 5. The arrays show as
// addresses, so their elements can't be checked from the text.
void RecordingGfxDevice::UpdateComputeConstantBuffers(int32_t count, const int32_t* identifiers, uint32_t dirtyMask,
                                                      const uint8_t* data, const uint32_t* sizes,
                                                      const uint32_t* offsets, const int32_t* bindPoints)
{
    Record(180, "UpdateComputeConstantBuffers", count, identifiers, dirtyMask, data, sizes, offsets, bindPoints);
    GfxThreadableDevice::UpdateComputeConstantBuffers(count, identifiers, dirtyMask, data, sizes, offsets, bindPoints);
}

void RecordingGfxDevice::UpdateComputeResources(const ComputeResourceBindings& resources)
{
    Record(181, "UpdateComputeResources", &resources);
    GfxThreadableDevice::UpdateComputeResources(resources);
}

// The pointer is a reference the base could change, and the entry holds the value from before
// that.
void RecordingGfxDevice::PrepareComputeProgram(ComputeProgram*& program)
{
    Record(182, "PrepareComputeProgram", program);
    GfxThreadableDevice::PrepareComputeProgram(program);
}

void RecordingGfxDevice::DispatchComputeProgram(ComputeProgram* program, int32_t x, int32_t y, int32_t z)
{
    Record(183, "DispatchComputeProgram", program, x, y, z);
    GfxThreadableDevice::DispatchComputeProgram(program, x, y, z);
}

void RecordingGfxDevice::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    Record(184, "DrawNullGeometry", topology, vertexCount, instanceCount);
    GfxThreadableDevice::DrawNullGeometry(topology, vertexCount, instanceCount);
}

void RecordingGfxDevice::DrawNullGeometryIndirect(int32_t topology, int32_t buffer, uint32_t offset)
{
    Record(185, "DrawNullGeometryIndirect", topology, buffer, offset);
    GfxThreadableDevice::DrawNullGeometryIndirect(topology, buffer, offset);
}

void RecordingGfxDevice::SetStereoTarget(int32_t eye)
{
    Record(186, "SetStereoTarget", eye);
    GfxThreadableDevice::SetStereoTarget(eye);
}

void RecordingGfxDevice::NotifyHost1(int32_t value)
{
    Record(187, "NotifyHost1", value);
    GfxThreadableDevice::NotifyHost1(value);
}

void RecordingGfxDevice::NotifyHost2(int32_t value)
{
    Record(188, "NotifyHost2", value);
    GfxThreadableDevice::NotifyHost2(value);
}

void RecordingGfxDevice::NotifyHost3(int32_t value)
{
    Record(189, "NotifyHost3", value);
    GfxThreadableDevice::NotifyHost3(value);
}

int32_t RecordingGfxDevice::ReservedQuery190()
{
    Record(190, "ReservedQuery190");
    return GfxThreadableDevice::ReservedQuery190();
}

uint64_t RecordingGfxDevice::GetDeviceKey() const
{
    Record(191, "GetDeviceKey");
    return GfxThreadableDevice::GetDeviceKey();
}

int32_t RecordingGfxDevice::ReservedQuery192()
{
    Record(192, "ReservedQuery192");
    return GfxThreadableDevice::ReservedQuery192();
}

bool RecordingGfxDevice::SetActiveDisplay(int32_t display)
{
    Record(193, "SetActiveDisplay", display);
    return GfxThreadableDevice::SetActiveDisplay(display);
}

void RecordingGfxDevice::ProcessAsyncUploads(int32_t timeSliceMs, int32_t budget)
{
    Record(194, "ProcessAsyncUploads", timeSliceMs, budget);
    GfxThreadableDevice::ProcessAsyncUploads(timeSliceMs, budget);
}

void RecordingGfxDevice::WaitForAsyncUpload(int32_t ignored, const void* request, int32_t stamp, int32_t budget)
{
    Record(195, "WaitForAsyncUpload", ignored, request, stamp, budget);
    GfxThreadableDevice::WaitForAsyncUpload(ignored, request, stamp, budget);
}

// The other device shows as an address, which is enough to tell where the values came from but not
// what they were.
void RecordingGfxDevice::CopyBuiltinParamsFrom(const GfxDevice& other)
{
    Record(196, "CopyBuiltinParamsFrom", other);
    GfxThreadableDevice::CopyBuiltinParamsFrom(other);
}

// The entry marks when and on which thread the work was asked for. When the function itself runs
// is left to the base.
void RecordingGfxDevice::ExecuteAsync(GfxAsyncFunction function, void* argument, JobFence* fence)
{
    Record(197, "ExecuteAsync", function, argument, fence);
    GfxThreadableDevice::ExecuteAsync(function, argument, fence);
}

// Lets the test choose, through dynamicVBOMode, whether the device has a dynamic vertex buffer at
// all. Mode 0 gives null, so a caller has to be ready for that.
DynamicVBO* RecordingGfxDevice::CreateDynamicVBO()
{
    Record(198, "CreateDynamicVBO");
    if (dynamicVBOMode == 0)
        return nullptr;
    // The object is tied to this device and takes the mode and the minimum sizes as they stand
    // now, so a test sets them before this call. The destructor lets go of it through
    // ReleaseDynamicVBO while the device's own buffers still exist.
    return MIREL_NEW(GenericDynamicVBO, kMemGfxDevice, *this, dynamicVBOMode, dynamicVBOMinVertexBytes,
                     dynamicVBOMinIndexBytes);
}

// The argument is what the caller says about the thread; the thread id stored in the entry shows
// where the call really ran.
void RecordingGfxDevice::OnDeviceCreated(bool onWorkerThread)
{
    Record(199, "OnDeviceCreated", onWorkerThread);
    GfxThreadableDevice::OnDeviceCreated(onWorkerThread);
}

// Ends at the log: the programs, parameters and packed value blocks are neither applied nor
// copied, and activeShaderStages stays as it was. The three arguments show as array addresses, so
// a test can't read the packed values from the entry.
void RecordingGfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                                              const uint8_t* const parameterBuffers[kShaderTypeCount])
{
    Record(200, "SetShadersThreadable", programs, parameters, parameterBuffers);
}
