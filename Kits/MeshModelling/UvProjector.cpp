/*
 * Fits, turns and shifts a face's texture coordinates according to its settings, and aligns them
 * to an edge or the middle of the unit square. The methods change the array they are given and
 * return that same array, so a caller who needs the old values must copy them first.
 * ApplyUvSettings runs its steps in a fixed order, each measuring what the one before it left.
 */
#include "Kits/MeshModelling/UvProjector.h"

#include "Kits/MeshModelling/BoundingRect2D.h"
#include "Kits/MeshModelling/MeshMath.h"

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector2;
using TexCoordArray = UvProjector::TexCoordArray;

namespace
{
Ref<BoundingRect2D> BoundsOf(const Ref<TexCoordArray>& uvs)
{
    return Ref<BoundingRect2D>(SR::New<BoundingRect2D>(uvs));
}

void Subtract(const Ref<TexCoordArray>& uvs, Vector2 move)
{
    for (Vector2& p : *uvs)
        p = ME::Vector2Subtract(p, move);
}
} // namespace

Ref<TexCoordArray> UvProjector::ApplyUvSettings(Ref<TexCoordArray> uvs, Ref<FaceUvSettings> s)
{
    const int32_t n = uvs->GetLength();
    if (s->fillMode == UvFillMode::FitUniform)
        FitUniform(uvs);
    else if (s->fillMode == UvFillMode::StretchToFill)
        StretchToFill(uvs);
    if (!s->worldSpace)
    {
        Ref<BoundingRect2D> r1 = BoundsOf(uvs);
        Subtract(uvs, ME::Vector2Subtract(r1->center, r1->get_Extents()));
    }
    // Measured once before the loop, so every point scales and turns about the same centre
    // although the points change on the way.
    const Vector2 centre = BoundsOf(uvs)->center;
    for (Vector2& p : *uvs)
    {
        p = MeshMath::ScaleAroundPoint(p, centre, s->tiling);
        p = MeshMath::RotateAroundPoint(p, centre, s->angle);
    }
    for (int32_t i = 0; i < n; ++i)
    {
        Vector2& p = (*uvs)[i];
        // Mirroring negates about zero, not about the centre, and comes before the exchange: with
        // mirrorU and exchangeUv, (0.2, 0.7) becomes (0.7, -0.2).
        const float u = s->mirrorU ? -p.x : p.x;
        const float v = s->mirrorV ? -p.y : p.y;
        p = s->exchangeUv ? Vector2{v, u} : Vector2{u, v};
    }
    // The settings remember centre and size as they are before the shift, so lastCenter does not
    // include it.
    Ref<BoundingRect2D> r3 = BoundsOf(uvs);
    s->lastCenter = r3->center;
    s->lastSize = r3->get_Size();
    Subtract(uvs, s->shift);
    return uvs;
}

// Moves the lower corner to zero and divides both axes by the larger extent, which keeps the
// proportions: (2, 1) and (6, 3) become (0, 0) and (1, 0.5).
Ref<TexCoordArray> UvProjector::FitUniform(Ref<TexCoordArray> uvs)
{
    Subtract(uvs, MeshMath::MinComponents(uvs));
    const Vector2 m = MeshMath::MaxComponents(uvs);
    const float divisor = m.x > m.y ? m.x : m.y;
    for (Vector2& p : *uvs)
        p = ME::Vector2DivideScalar(p, divisor);
    return uvs;
}

// Scales each axis to an extent of 1 without moving the lower corner to zero: u from 2 to 6
// becomes 0.5 to 1.5. Both extents must be non-zero.
Ref<TexCoordArray> UvProjector::StretchToFill(Ref<TexCoordArray> uvs)
{
    const Vector2 e = ME::Vector2Subtract(MeshMath::MaxComponents(uvs), MeshMath::MinComponents(uvs));
    for (Vector2& p : *uvs)
        p = Vector2{p.x / e.x, p.y / e.y};
    return uvs;
}

Ref<TexCoordArray> UvProjector::AlignToAnchor(Ref<TexCoordArray> uvs, UvAnchor anchor)
{
    const Vector2 hi = MeshMath::MaxComponents(uvs);
    const Vector2 lo = MeshMath::MinComponents(uvs);
    Vector2 move{0.0f, 0.0f};
    switch (anchor)
    {
    case UvAnchor::AlignRight: move = Vector2{hi.x - 1.0f, 0.0f}; break;
    case UvAnchor::AlignLeft: move = Vector2{lo.x, 0.0f}; break;
    case UvAnchor::AlignTop: move = Vector2{0.0f, hi.y - 1.0f}; break;
    case UvAnchor::AlignCenter:
    {
        Vector2 sum{0.0f, 0.0f};
        for (const Vector2& p : *uvs)
            sum = ME::Vector2Add(sum, p);
        // Centres the average of the points, not the middle of their bounds: u values 0, 0 and 3
        // average 1, so all move by 0.5.
        move = ME::Vector2Subtract(ME::Vector2DivideScalar(sum, float(uvs->GetLength())), Vector2{0.5f, 0.5f});
        break;
    }
    case UvAnchor::AlignBottom: move = Vector2{0.0f, lo.y}; break;
    default: break;
    }
    Subtract(uvs, move);
    return uvs;
}

std::string UvTransform2D::Text() const
{
    // The two escaped bytes are the degree sign in UTF-8.
    return "offset " + offset.Vector2ToString()->ToUTF8() + " rotation " + std::to_string(rotation) +
           "\xC2\xB0 scale " + scale.Vector2ToString()->ToUTF8();
}

} // namespace Kits::MeshModelling

namespace Kits::MeshModelling
{
Ref<System::String> UvTransform2D::ToString()
{
    return Ref<System::String>(System::String::New(Text().c_str()));
}
} // namespace Kits::MeshModelling
