/*
 * Graph nodes are built by free functions, gathered into a package and run through a kit by
 * LinkPass. Its order of calls is Made, Push for the packages, Load, then Inputs or Generate,
 * since the last two work on the engine handle that Load creates. Delivered pixels end up in the
 * pass's Capture, which owns and frees them. The allocate callback reaches that Capture through a
 * global pointer, so one pass should be alive at a time.
 */
#pragma once

// What the texture kit's tests share: node builders for small graph packages, and a linking pass
// plus engine handle over a kit whose outputs land in a capture the test reads.

#include "Platform/TextureKit/GraphPackage.h"
#include "Platform/TextureKit/TextureKit.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace Mirel::TextureKit::Testing
{
inline GraphNode Constant(uint32_t uid, float r, float g, float b, float a)
{
    GraphNode node;
    node.uid = uid;
    node.kind = NodeKind::kConstant;
    node.floats[0] = r;
    node.floats[1] = g;
    node.floats[2] = b;
    node.floats[3] = a;
    return node;
}

inline GraphNode Input(GraphNode node, uint32_t type)
{
    // Assigned, not or-ed in, so flags already on the node are replaced; its kind, uid and values
    // stay, whatever the type.
    node.flags = kNodeIsInput;
    node.inputType = type;
    return node;
}

inline GraphNode Gradient(uint32_t uid, const float from[4], const float to[4], int32_t axis)
{
    GraphNode node;
    node.uid = uid;
    node.kind = NodeKind::kGradient;
    node.ints[0] = axis;
    for (int c = 0; c < 4; ++c)
    {
        // Both ends share one array: from fills slots 0 to 3 and to fills 4 to 7, so from[2] lands
        // in floats[2] and to[2] in floats[6].
        node.floats[c] = from[c];
        node.floats[4 + c] = to[c];
    }
    return node;
}

inline GraphNode Noise(uint32_t uid, int32_t seed, int32_t cells)
{
    GraphNode node;
    node.uid = uid;
    node.kind = NodeKind::kNoise;
    node.ints[0] = seed;
    node.ints[1] = cells;
    return node;
}

// Arguments are stored as given, without a range check on opacity or the mode.
inline GraphNode Blend(uint32_t uid, uint32_t a, uint32_t b, uint32_t mask, BlendMode mode, float opacity)
{
    GraphNode node;
    node.uid = uid;
    node.kind = NodeKind::kBlend;
    node.sources[0] = a;
    node.sources[1] = b;
    node.sources[2] = mask;
    node.ints[0] = static_cast<int32_t>(mode);
    node.floats[0] = opacity;
    return node;
}

// Sizes are exponents of two: 8 and 9 stand for 256 by 512.
inline GraphNode OutputSize(uint32_t uid, int32_t log2Width, int32_t log2Height)
{
    GraphNode node;
    node.uid = uid;
    node.kind = NodeKind::kOutputSize;
    node.flags = kNodeIsInput;
    node.inputType = kInputInteger2;
    node.ints[0] = log2Width;
    node.ints[1] = log2Height;
    return node;
}

inline GraphNode Time(uint32_t uid)
{
    GraphNode node;
    node.uid = uid;
    node.kind = NodeKind::kTime;
    node.flags = kNodeIsInput;
    // No value is set here; the node keeps GraphNode's defaults.
    node.inputType = kInputFloat1;
    return node;
}

// Nothing is validated, so a test can also build a package the kit should refuse.
inline GraphPackage Package(uint32_t log2Width, uint32_t log2Height, std::vector<GraphNode> nodes,
                            std::vector<GraphOutput> outputs)
{
    GraphPackage package;
    package.log2Width = log2Width;
    package.log2Height = log2Height;
    package.nodes = std::move(nodes);
    package.outputs = std::move(outputs);
    return package;
}

struct Received
{
    // Its pixels pointer is the address owned below, valid only as long as this entry keeps it.
    OutputTexture texture;
    // Freed with std::free because the allocate callback uses malloc.
    std::unique_ptr<uint8_t, decltype(&std::free)> pixels{nullptr, &std::free};
    // What the allocation callback was asked for.
    size_t size = 0;
    const uint8_t* Bytes() const { return pixels.get(); }
};

// The outputs a start delivered, by UID (a later delivery of a UID replaces the earlier one).
struct Capture
{
    std::map<uint32_t, Received> outputs;
    // Size asked for at each address. Entries stay after a release; a reused address takes its
    // newest size.
    std::map<const void*, size_t> allocations;
    bool failAllocations = false;
};

// The allocate callback gets no user pointer, unlike the output one, so it finds the capture here.
inline Capture* g_CurrentCapture = nullptr;

// A linker context and handle made on construction, an engine handle once Load links; all released
// at the end. Kit calls a test checks go through the members directly.
class LinkPass
{
public:
    explicit LinkPass(Kit& kit) : m_Kit(kit)
    {
        // The chain stops at the first failure, leaving later handles null; Made reports the
        // result.
        m_Ok = kit.InitLinkerContext(&linker, kLinkerVersion, kLinkerOptions) == kOk &&
               kit.SetUidCollisionCallback(linker, &LinkPass::OnCollision, this) == kOk &&
               kit.InitLinkerHandle(linker, &handle) == kOk;
        EngineCallbacks callbacks;
        callbacks.allocate = [](size_t size, size_t) -> void* {
            if (g_CurrentCapture != nullptr && g_CurrentCapture->failAllocations)
                return nullptr;
            void* memory = std::malloc(size);
            if (g_CurrentCapture != nullptr)
                g_CurrentCapture->allocations[memory] = size;
            return memory;
        };
        callbacks.release = &std::free;
        callbacks.output = [](void* user, EngineHandle*, uint32_t uid, const OutputTexture& texture) {
            Capture& capture = *static_cast<Capture*>(user);
            Received& received = capture.outputs[uid];
            received.texture = texture;
            received.size = capture.allocations[texture.pixels];
            // Takes ownership, and frees the pixels of an earlier delivery under the same UID.
            received.pixels.reset(static_cast<uint8_t*>(texture.pixels));
        };
        callbacks.user = &capture;
        m_Ok = m_Ok && kit.InitEngineContext(&engineContext, callbacks) == kOk;
        g_CurrentCapture = &capture;
    }
    ~LinkPass()
    {
        // Released in reverse order of creation, with null checks because construction or Load may
        // have stopped partway.
        if (engine != nullptr)
            m_Kit.ReleaseEngineHandle(engine);
        if (engineContext != nullptr)
            m_Kit.ReleaseEngineContext(engineContext);
        if (handle != nullptr)
            m_Kit.ReleaseLinkerHandle(handle);
        if (linker != nullptr)
            m_Kit.ReleaseLinkerContext(linker);
        // Cleared last, so an allocation made during the releases above is still recorded.
        g_CurrentCapture = nullptr;
    }
    // The kit holds the addresses of this object and its capture, so a copy would not be the one
    // called back.
    LinkPass(const LinkPass&) = delete;
    LinkPass& operator=(const LinkPass&) = delete;

    bool Made() const { return m_Ok; }

    Code Push(const GraphPackage& package)
    {
        const std::vector<uint8_t> bytes = WriteGraphPackage(package);
        return m_Kit.PushAssembly(handle, bytes.data(), bytes.size());
    }

    // Links and builds the engine handle on the linked bytes (kept here).
    Code Load()
    {
        const void* bytes = nullptr;
        size_t size = 0;
        if (Code code = m_Kit.Link(handle, &bytes, &size); code != kOk)
            return code;
        // The engine handle is built on this copy, so it doesn't rely on the linker's buffer;
        // leave linked unchanged while engine is in use.
        linked.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        return m_Kit.InitEngineHandle(&engine, engineContext, linked.data(), linked.size());
    }

    Code Generate(const std::vector<uint32_t>& uids)
    {
        Code code = m_Kit.PushOutputs(engine, kPushOutputsRequest, uids.data(), static_cast<uint32_t>(uids.size()));
        if (code == kOk)
            code = m_Kit.Start(engine);
        // Runs after a failed push or start too, so the batch is closed either way; the code
        // returned is the first failure.
        m_Kit.EndBatch(engine);
        return code;
    }

    std::vector<InputDesc> Inputs()
    {
        std::vector<InputDesc> inputs;
        InputDesc desc;
        // The count isn't asked for: the first index refused ends the list.
        for (uint32_t i = 0; m_Kit.GetInputDesc(engine, i, &desc) == kOk; ++i)
            inputs.push_back(desc);
        return inputs;
    }

    LinkerContext* linker = nullptr;
    LinkerHandle* handle = nullptr;
    EngineContext* engineContext = nullptr;
    EngineHandle* engine = nullptr;
    std::vector<uint8_t> linked;
    Capture capture;
    std::vector<std::tuple<UidKind, uint32_t, uint32_t>> collisions;

private:
    static void OnCollision(void* user, UidKind kind, uint32_t previousUid, uint32_t newUid)
    {
        static_cast<LinkPass*>(user)->collisions.emplace_back(kind, previousUid, newUid);
    }

    Kit& m_Kit;
    bool m_Ok = false;
};
} // namespace Mirel::TextureKit::Testing
