// The first byte chooses the read: natively, byte-swapped, or converting through one of three
// stored layouts (selector / 3 picks it): the current one, version 5 with the bounce intensity
// under its old name "m_IndirectIntensity", or version 2, which stored no cookie size. The rest is
// the stored data of one light, which is then repaired the way loading does and its derived values
// recomputed. Afterwards every setting lies in its range and every derived value is finite.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>
#include <cstdint>

namespace stored
{
// The light's stored form at version 2: every field but the cookie size, the bounce intensity under
// its old name.
class Light : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Light, Behaviour, 108)

public:
    explicit Light(MemoryLabel label) : Behaviour(label) {}
    // Both hooks are empty because this class exists only to have its layout walked: its one
    // instance is a local in LLVMFuzzerInitialize.
    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}

    struct Shadows
    {
        // The string differs from the C++ name of the struct, here and in Color and Bits, so
        // renaming a struct leaves the reported type name alone.
        static const char* GetTypeString() { return "ShadowSettings"; }
        int32_t type = 0, resolution = -1;
        float strength = 1, bias = 0.05f, normalBias = 0.4f, nearPlane = 0.2f;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(type, "m_Type");
            transfer.Transfer(resolution, "m_Resolution");
            transfer.Transfer(strength, "m_Strength");
            transfer.Transfer(bias, "m_Bias");
            transfer.Transfer(normalBias, "m_NormalBias");
            transfer.Transfer(nearPlane, "m_NearPlane");
        }
    };
    struct Color
    {
        static const char* GetTypeString() { return "ColorRGBA"; }
        float r = 1, g = 1, b = 1, a = 1;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(r, "r");
            transfer.Transfer(g, "g");
            transfer.Transfer(b, "b");
            transfer.Transfer(a, "a");
        }
    };
    struct Bits
    {
        static const char* GetTypeString() { return "BitField"; }
        uint32_t bits = 0xFFFFFFFFu;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(bits, "m_Bits");
        }
    };

    int32_t type = 2, renderMode = 0, lightmapping = 4;
    Color color;
    float intensity = 1, range = 10, spotAngle = 30, bounce = 1;
    Shadows shadows;
    PPtr<Texture> cookie;
    PPtr<Flare> flare;
    bool drawHalo = false, lightmapped = false;
    Bits cullingMask;
};

// The order of these calls makes the stored layout, not the order of the members above: renderMode
// is declared second but comes after the flare. Adding, dropping or moving a call changes what the
// third tree describes.
template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(intensity, "m_Intensity");
    transfer.Transfer(range, "m_Range");
    transfer.Transfer(spotAngle, "m_SpotAngle");
    transfer.Transfer(shadows, "m_Shadows");
    transfer.Transfer(cookie, "m_Cookie");
    transfer.Transfer(drawHalo, "m_DrawHalo");
    transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
    // The two bools before this would leave the flare at an uneven position, so padding goes
    // between them.
    transfer.Align();
    transfer.Transfer(flare, "m_Flare");
    transfer.Transfer(renderMode, "m_RenderMode");
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(lightmapping, "m_Lightmapping");
    transfer.Transfer(bounce, "m_IndirectIntensity");
}
// Has to stay inside the namespace, where Light means this class and not the runtime's.
MIREL_IMPLEMENT_OBJECT_TRANSFERS(Light)
} // namespace stored

namespace
{
// Indexed by layout: 0 current, 1 version 5 with the renamed bounce field, 2 the version 2 class
// above. Filled once at startup and shared by all inputs.
TypeTree* s_Trees[3] = {};

// Runs the object's own transfer code to record its fields. The size is passed in because sizeof
// on an Object reference would give the base's size. The caller owns the returned tree.
TypeTree* BuildTree(Object& object, size_t size)
{
    TypeTree* tree = new TypeTree;
    tree->Reset();
    TypeTreeBuildTransfer transfer(*tree, kNoTransferOptions, &object, size);
    object.TransferGenerateTypeTree(transfer);
    return tree;
}

// Resetting first gives a known value to any field the read does not fill, such as the cookie size
// with the version 2 layout. The caller ends the light with DestroySingleObject.
Light& Produce()
{
    Object* object = ProduceObject(Light::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(object != nullptr);
    Light& light = *static_cast<Light*>(object);
    light.ResetToDefaults();
    return light;
}

void RequireFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        fuzz::Require(std::isfinite(values[i]));
}

// Expects CheckConsistency and UpdateDerivedData to have run, in that order.
void Check(Light& light)
{
    const SharedLightData& d = light.GetLightData();
    fuzz::Require(d.m_Type >= 0 && d.m_Type <= 3);
    fuzz::Require(d.m_Lightmapping == 1 || d.m_Lightmapping == 2 || d.m_Lightmapping == 4);
    // A comparison with NaN is false, so this form and the next line refuse NaN as well as values
    // out of range.
    fuzz::Require(d.m_SpotAngle >= 1.0f && d.m_SpotAngle <= 179.0f);
    fuzz::Require(d.m_Range >= 0.0f && d.m_Intensity >= 0.0f && d.m_Intensity <= 8.0f);
    // Negated on purpose of meaning: NaN passes here, while m_CookieSize >= 0.0f would refuse it.
    fuzz::Require(!(d.m_CookieSize < 0.0f));
    // Reads four floats starting at r, so the colour's components must lie next to each other in
    // memory.
    RequireFinite(&d.linearColor.r, 4);
    RequireFinite(&d.spotCotangent, 1);
    RequireFinite(&d.spotInverseCosine, 1);
    const VertexLightParameters& v = d.vertexLight;
    RequireFinite(v.position, 4);
    RequireFinite(v.spotDirection, 4);
    RequireFinite(v.color, 4);
    RequireFinite(&v.range, 1);
    RequireFinite(&v.quadraticAttenuation, 1);
    RequireFinite(&v.spotAngle, 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    Light& prototype = Produce();
    s_Trees[0] = BuildTree(prototype, sizeof(Light));
    // A second tree from the same prototype, since the edits below change it in place and the
    // current layout must stay intact.
    s_Trees[1] = BuildTree(prototype, sizeof(Light));
    DestroySingleObject(&prototype);
    s_Trees[1]->EditNode(s_Trees[1]->Root()).m_Version = 5;
    const TypeTreeIterator bounce = s_Trees[1]->FindByPath(s_Trees[1]->Root(), "m_BounceIntensity");
    // If the runtime light's field is renamed, this stops the run at startup instead of leaving
    // the old-name layout untested.
    fuzz::Require(!bounce.IsNull());
    s_Trees[1]->SetName(bounce, "m_IndirectIntensity");
    stored::Light old(kMemBaseObject);
    s_Trees[2] = BuildTree(old, sizeof(old));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    // Returns before a light is produced, so there is nothing to destroy.
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const int kind = selector % 3;
    Light& light = Produce();
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    // Selector 2 gives kind 2 and tree 0, 5 gives kind 2 and tree 1 (5 / 3 = 1), 8 gives kind 2
    // and tree 2, and 11 wraps round to tree 0. The other kinds are handed tree 0.
    fuzz::ReadStored(light, input, kind, *s_Trees[kind == fuzz::kConvertingRead ? (selector / 3) % 3 : 0]);
    light.CheckConsistency();
    // Comes after the repair, so that the derived values are computed from settings already in
    // range.
    light.UpdateDerivedData();
    Check(light);
    DestroySingleObject(&light);
    return 0;
}
