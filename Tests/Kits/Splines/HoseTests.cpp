/*
 * Builds hoses on fresh objects and checks the arrays they leave against counts and positions
 * worked out by hand. A hose sweeps a closed ring of section points along a curve: the section
 * decides the ring size, the segments decide the number of rings, and the cap centres come last
 * among the vertices. Tests that make a mesh give the object a mesh filter first, while those on
 * radius factors and ring sizes call just the step they need. Settings are plain fields, so a
 * change reaches the arrays with the next build.
 */
#include "Kits/Splines/Hose/Hose.h"
#include "Kits/Splines/SplineKnot.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The hose: its mesh counts, sections, radius factors, the curve between end objects and the
// per-frame watch.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

using HoseBuilds = SplineTest;
using HoseSections = SplineTest;
using HoseEndObjects = SplineTest;

TEST_F(HoseBuilds, DefaultsGiveTheStraightTubeWithCaps)
{
    Ref<ME::GameObject> object = MakeGameObject("Hose");
    object->AddComponent<ME::MeshFilter>();
    Ref<Hose> hose = AddScript<Hose>(object);
    hose->PrepareMesh();
    EXPECT_EQ(hose->ringSize, 9);
    // 45 segments give 46 rings of 9, and two cap centres make 416. The body has 45 * 8 quads of 6
    // indices, 2160, and each cap adds 8 triangles, 24 indices, for 2208.
    EXPECT_EQ(hose->vertexCount, 416);
    EXPECT_EQ(hose->vertices->GetLength(), 416);
    EXPECT_EQ(hose->triangles->GetLength(), 2208);
    Ref<ME::Mesh> mesh = object->GetComponent<ME::MeshFilter>()->get_sharedMesh();
    EXPECT_EQ(mesh->get_vertexCount(), 416);
    for (int32_t j = 0; j < 9; ++j)
    {
        EXPECT_NEAR((*hose->vertices)[j].z, 0.0f, 1e-6f);
        EXPECT_NEAR((*hose->vertices)[45 * 9 + j].z, 1.0f, 1e-6f);
        EXPECT_NEAR((*hose->vertices)[j].Vector3Magnitude(), 0.1f, 1e-5f);
    }
    EXPECT_EQ((*hose->vertices)[414], (Vector3{0, 0, 0}));
    EXPECT_EQ((*hose->vertices)[415], (Vector3{0, 0, 1}));
    // The start cap fans around vertex 414, the body's first quad follows it.
    EXPECT_EQ((*hose->triangles)[0], 1);
    EXPECT_EQ((*hose->triangles)[2], 414);
    EXPECT_EQ((*hose->triangles)[24], 0);
    EXPECT_EQ((*hose->triangles)[26], 10);
    EXPECT_EQ((*hose->triangles)[2207], 415);
}

TEST_F(HoseBuilds, ChangedSegmentsResizeTheArraysWithoutRebuildAll)
{
    Ref<ME::GameObject> object = MakeGameObject("Hose");
    object->AddComponent<ME::MeshFilter>();
    Ref<Hose> hose = AddScript<Hose>(object);
    hose->PrepareMesh();
    struct Case
    {
        int32_t segments;
        bool caps;
        int32_t vertices, indices;
    };
    // Fewer than three segments are built as three, so the rows with 1 and 2 both get four rings.
    // Without caps the two centres and their 48 indices go.
    const Case cases[] = {{10, true, 11 * 9 + 2, 6 * 10 * 8 + 48},
                          {90, true, 91 * 9 + 2, 6 * 90 * 8 + 48},
                          {1, true, 4 * 9 + 2, 6 * 3 * 8 + 48},
                          {2, false, 4 * 9, 6 * 3 * 8}};
    for (const Case& c : cases)
    {
        hose->segments = c.segments;
        hose->capEnds = c.caps;
        hose->BuildHose();
        EXPECT_EQ(hose->vertices->GetLength(), c.vertices) << c.segments;
        EXPECT_EQ(hose->triangles->GetLength(), c.indices) << c.segments;
        // This is the first vertex of the last ring; the max repeats the build's lower limit,
        // without which the row with 1 segment would look at an inner ring.
        EXPECT_NEAR((*hose->vertices)[std::max(c.segments, 3) * 9].z, 1.0f, 1e-6f);
    }
}

TEST_F(HoseBuilds, RadiusFactorsOfBulgesAndTheThicknessCurve)
{
    Ref<ME::GameObject> object = MakeGameObject("Hose");
    Ref<Hose> hose = AddScript<Hose>(object);
    EXPECT_EQ(hose->RadiusFactor(0.5f), 0.0f);
    hose->thicknessCurveOn = true;
    for (float f : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ(hose->RadiusFactor(f), 1.0f);
    hose->thicknessCurveOn = false;
    hose->bulge = true;
    // 0 stands for no scaling outside the bulging range and at its ends.
    EXPECT_EQ(hose->RadiusFactor(0.1f), 0.0f);
    EXPECT_NEAR(hose->RadiusFactor(0.1001f), 1.0f, 1e-4f);
    float lowest = 2.0f;
    // The loop leaves out both ends of the bulging range, 0.1 to 0.9, because the 0 returned there
    // means no scaling and would pass for the narrowest point.
    for (int i = 1; i < 1000; ++i)
    {
        const float s = hose->RadiusFactor(0.1f + 0.8f * float(i) / 1000.0f);
        lowest = std::min(lowest, s);
        EXPECT_LE(s, 1.0f + 1e-5f);
    }
    EXPECT_NEAR(lowest, 0.6f, 1e-3f);
}

TEST_F(HoseBuilds, ScrollingWrapsAndMovedEndsRequestOneRebuild)
{
    Ref<ME::GameObject> object = MakeGameObject("Hose");
    object->AddComponent<ME::MeshFilter>();
    Ref<Hose> hose = AddScript<Hose>(object);
    hose->PrepareMesh();
    hose->dirty = false;
    hose->scrollCurve = true;
    hose->scrollSpeed = 1.0f;
    hose->curveOffset = 1.9f;
    // Automatic rebuilding is off so that the request stays visible in dirty. The offset goes from
    // 1.9 to 2.1 and wraps three units down, to -0.9.
    hose->autoRebuild = false;
    hose->Advance(0.2f);
    EXPECT_NEAR(hose->curveOffset, -0.9f, 1e-5f);
    EXPECT_TRUE(hose->dirty);

    // Scrolling is turned off, as it would raise the flag by itself and hide whether the moved end
    // did.
    hose->scrollCurve = false;
    hose->dirty = false;
    Ref<ME::GameObject> start = MakeGameObject("Start");
    hose->startObject = start;
    start->get_transform()->set_position(Vector3{0, 0, 3});
    hose->Advance(0.0f);
    EXPECT_TRUE(hose->dirty);
    EXPECT_EQ(hose->lastStartPosition, (Vector3{0, 0, 3}));
    hose->autoRebuild = true;
    hose->Advance(0.0f);
    EXPECT_FALSE(hose->dirty);
    // The end has not moved since its position was stored, so nothing asks for a second build.
    hose->Advance(0.0f);
    EXPECT_FALSE(hose->dirty);
}

TEST_F(HoseSections, RingSizesByType)
{
    Ref<ME::GameObject> object = MakeGameObject("Hose");
    Ref<Hose> hose = AddScript<Hose>(object);
    struct Case
    {
        int32_t type, hard, boxSteps, dSteps, roundSteps, sides, ring;
    };
    // A closed ring has one point more than its outline: two round sides are raised to three,
    // giving 4. A plain box gives 4 + 1 = 5, doubled hard corners 8 + 1 = 9, and three steps make
    // four points per corner, 4 * 4 + 1 = 17. Two corner steps add four points to the D.
    const Case cases[] = {
        {Hose::kSectionRound, 0, 0, 0, 4, 8, 9}, {Hose::kSectionRound, 0, 0, 0, 4, 2, 4},
        {Hose::kSectionBox, 0, 0, 0, 4, 8, 5},   {Hose::kSectionBox, 1, 0, 0, 4, 8, 9},
        {Hose::kSectionBox, 0, 3, 0, 4, 8, 17},  {Hose::kSectionD, 0, 0, 0, 4, 8, 8},
        {Hose::kSectionD, 0, 0, 2, 4, 8, 12},    {7, 0, 0, 0, 1, 8, 6},
    };
    for (const Case& c : cases)
    {
        hose->sectionType = c.type;
        hose->hardBoxCorners = c.hard;
        hose->boxCornerSteps = c.boxSteps;
        hose->boxCornerRadius = 0.05f;
        hose->dCornerSteps = c.dSteps;
        hose->dCornerRadius = 0.05f;
        hose->dRoundSteps = c.roundSteps;
        hose->roundSides = c.sides;
        hose->BuildSection();
        EXPECT_EQ(hose->ringSize, c.ring) << c.type << " " << c.boxSteps << " " << c.dSteps;
        // Closed: the last point repeats the first; v runs from 0 to the scale.
        EXPECT_TRUE(Near((*hose->sectionPoints)[c.ring - 1], (*hose->sectionPoints)[0], 1e-5f));
        EXPECT_EQ((*hose->sectionV)[0].y, 0.0f);
        EXPECT_NEAR((*hose->sectionV)[c.ring - 1].y, 1.0f, 1e-5f);
    }
}

TEST_F(HoseSections, CornerClampRotationZeroSizeAndOwnNormals)
{
    Ref<ME::GameObject> object = MakeGameObject("Hose");
    object->AddComponent<ME::MeshFilter>();
    Ref<Hose> hose = AddScript<Hose>(object);
    hose->sectionType = Hose::kSectionBox;
    hose->boxWidth = 0.2f;
    hose->boxHeight = 0.6f;
    hose->boxCornerRadius = 5.0f;
    hose->boxCornerSteps = 2;
    hose->PrepareMesh();
    // The radius is cut to half the shorter side, 0.2 / 2, and written back to the field.
    EXPECT_NEAR(hose->boxCornerRadius, 0.1f, 1e-6f);

    hose->sectionType = Hose::kSectionRound;
    // With four sides the first point starts at 90 degrees and the rotation takes it to 180,
    // straight along negative X.
    hose->roundRotation = 90.0f;
    hose->roundSides = 4;
    hose->BuildSection();
    // The first point lies at 2 pi / sides, turned a further quarter.
    EXPECT_TRUE(Near((*hose->sectionPoints)[0], Vector3{-0.1f, 0.0f, 0.0f}, 1e-5f));

    // A ring of no size has no perimeter to divide by when v is worked out along it.
    hose->roundDiameter = 0.0f;
    hose->BuildSection();
    for (int32_t j = 0; j < hose->ringSize; ++j)
        EXPECT_TRUE(std::isfinite((*hose->sectionV)[j].y));

    hose->roundDiameter = 0.2f;
    hose->sectionType = Hose::kSectionBox;
    hose->boxCornerSteps = 0;
    hose->hardBoxCorners = 1;
    hose->ownNormals = true;
    hose->RebuildAll();
    for (int32_t k = 0; k < hose->vertexCount; ++k)
        EXPECT_NEAR((*hose->normals)[k].Vector3Magnitude(), 1.0f, 1e-4f) << k;
    // The doubled corner keeps the top side's normal, the one after it the left side's.
    EXPECT_TRUE(Near((*hose->sectionNormals)[1], Vector3{0, 1, 0}));
    EXPECT_TRUE(Near((*hose->sectionNormals)[2], Vector3{-1, 0, 0}));
}

TEST_F(HoseEndObjects, TheCurveHangsBetweenTheEndObjects)
{
    Ref<ME::GameObject> object = MakeGameObject("Hose");
    object->AddComponent<ME::MeshFilter>();
    Ref<Hose> hose = AddScript<Hose>(object);
    Ref<ME::GameObject> start = MakeGameObject("Start");
    Ref<ME::GameObject> end = MakeGameObject("End");
    start->get_transform()->set_position(Vector3{2, 0, 0});
    end->get_transform()->set_position(Vector3{3, 0, 0});
    // One end only: still straight.
    hose->SetEndObject(true, end);
    hose->PrepareMesh();
    EXPECT_NEAR((*hose->vertices)[45 * 9].z, 1.0f, 1e-6f);

    hose->SetEndObject(false, start);
    hose->startHandleLength = hose->endHandleLength = 0.0f;
    hose->BuildHose();
    EXPECT_EQ(hose->twistAngle, 0.0f);
    // The curve is kept in a frame of its own, with the start at the origin and the end along +Z
    // at their distance of 1; GetWorldPoint maps it back between the objects.
    EXPECT_TRUE(Near(hose->spline->Knot(1)->position, Vector3{0, 0, 1}));
    EXPECT_TRUE(Near(hose->GetWorldPoint(0.0f), Vector3{2, 0, 0}, 1e-4f));
    EXPECT_TRUE(Near(hose->GetWorldPoint(1.0f), Vector3{3, 0, 0}, 1e-4f));
    // The last cap centre lies on the end object, in the hose object's space.
    EXPECT_TRUE(Near((*hose->vertices)[hose->vertexCount - 1], Vector3{3, 0, 0}, 1e-4f));

    // A quarter turn of the end about the line between them twists the rings, not into NaN.
    end->get_transform()->set_rotation(ME::QuaternionEuler(90.0f, 0.0f, 0.0f));
    hose->BuildHose();
    EXPECT_GT(hose->twistAngle, 0.1f);
    for (int32_t k = 0; k < hose->vertexCount; ++k)
        ASSERT_TRUE(std::isfinite((*hose->vertices)[k].x)) << k;

    Ref<ME::GameObject> rider = MakeGameObject("Rider");
    Ref<HoseAttachment> attachment = AddScript<HoseAttachment>(rider);
    // Without a hose, placing leaves the rider where it stands.
    attachment->Place();
    EXPECT_TRUE(Near(rider->get_transform()->get_position(), Vector3{0, 0, 0}));
    attachment->hose = hose;
    attachment->fraction = 0.5f;
    attachment->offset = Vector3{0, 0, 0};
    attachment->Place();
    EXPECT_NEAR(rider->get_transform()->get_position().y, 0.0f, 0.05f);
}

} // namespace
} // namespace spline_test
