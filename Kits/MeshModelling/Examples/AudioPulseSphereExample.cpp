/*
 * Start builds the sphere and caches what the animation needs: a normal and a vertex list per
 * original face, and a copy of the rest positions. Update then reads the audio before animating,
 * since Animate combines the fresh samples with those saved at the end of the previous frame. The
 * displaced positions are the model's own array, so the model's positions change along with the
 * engine mesh.
 */
#include "Kits/MeshModelling/Examples/AudioPulseSphereExample.h"

#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/Operations/FaceExtrusion.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>
#include <vector>

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

void AudioPulseSphereExample::Start()
{
    audioSource = GetComponent<ME::AudioSource>();
    if (audioSource->get_clip().IsNull())
        missingClipNotice->SetActive(true);

    ico = ShapeBuilder::BuildIcosphere(icoSubdivisions, icoRadius);
    Ref<MeshFace::FaceArray> faces = ico->faces;
    for (const Ref<MeshFace>& face : *faces)
        face->SetMaterial(icoMaterial);
    Ref<MeshFace::FaceArray> sideFaces;
    FaceExtrusion::ExtrudeFaces(ico, faces, false, sideFaces, startExtrusion);
    ico->BuildMesh();
    ico->RefreshMesh();

    // The faces from before the extrusion: the side walls get no reference of their own.
    const int32_t count = faces->GetLength();
    faceRefs = Ref<FaceRefArray>(FaceRefArray::New(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<MeshFace>& face = (*faces)[i];
        const std::vector<int32_t> corners(face->uniqueIndices->begin(), face->uniqueIndices->end());
        // Widens the face's corners to all vertices in their position groups, so neighbouring
        // vertices at the same place move too and no gap opens.
        const std::vector<int32_t> shared = VertexGroupOps::AllInGroupsOf(ico->positionGroups, corners);
        Ref<FaceRef::IndexArray> indices(FaceRef::IndexArray::New(int32_t(shared.size())));
        for (size_t k = 0; k < shared.size(); ++k)
            (*indices)[int32_t(k)] = shared[k];
        FaceRef& entry = (*faceRefs)[i];
        entry.face = face;
        entry.faceNormal = MeshMath::FaceNormal(*ico, face);
        entry.vertexIndices = indices;
    }

    Ref<PositionArray> positions = ico->positions;
    // Copied element by element because displacedPositions refers to the model's array. Without a
    // separate rest copy, each frame's offset would add to the last.
    restPositions = Ref<PositionArray>(PositionArray::New(positions->GetLength()));
    for (int32_t i = 0; i < positions->GetLength(); ++i)
        (*restPositions)[i] = (*positions)[i];
    displacedPositions = positions;
    engineMesh = ico->CurrentMesh();
    icoTransform = ico->get_transform();
    faceCount = float(count);
    icoPosition = icoTransform->get_position();

    waveformRing->SetVertexCount(kWaveformSize);
    if (attachWaveform)
        waveformRing->get_transform()->set_parent(icoTransform);
    audioSource->Play();
}

void AudioPulseSphereExample::Update()
{
    ReadAudio();
    Animate();
}

void AudioPulseSphereExample::ReadAudio()
{
    audioSource->GetSpectrumData(spectrum, 0, ME::FFTWindow::BlackmanHarris);
    audioSource->GetOutputData(waveform, 0);
}

float AudioPulseSphereExample::RootMeanAbsolute(const Ref<Samples>& samples)
{
    const int32_t n = samples->GetLength();
    float sum = 0.0f;
    for (float sample : *samples)
        sum += std::fabs(sample);
    // An empty array gives 0 instead of a division by zero. Samples 0.25 and -0.25 have a mean
    // absolute value of 0.25 and give 0.5.
    return n == 0 ? 0.0f : std::sqrt(sum / float(n));
}

ME::Vector3 AudioPulseSphereExample::RingPoint(int32_t index) const
{
    // The last point closes the ring on the first sample.
    const int32_t c = index == kWaveformSize - 1 ? 0 : index;
    // Index 256 of 1024 lies a quarter turn round, at about 1.5708 radians.
    const float angle = float(c) * (1.0f / float(kWaveformSize)) * 6.283185f;
    const float r = waveformRadius + waveformHeight * ((*waveform)[c] + (*previousWaveform)[c]) * 0.5f;
    return ME::Vector3{std::cos(angle) * r, 0.0f, std::sin(angle) * r};
}

void AudioPulseSphereExample::Animate()
{
    level = RootMeanAbsolute(waveform);
    const int32_t count = faceRefs->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        const FaceRef& entry = (*faceRefs)[i];
        const float t = float(i) / faceCount;
        // Spreads the faces over the first spectrumBins entries: with 80 faces and 32 bins, face
        // 40 has t = 0.5 and reads bin 16. spectrumBins must not exceed kSpectrumSize.
        const int32_t bin = int32_t(t * float(spectrumBins));
        // Two frames averaged: a one-frame spike moves a face half as far.
        const float amplitude = ((*spectrum)[bin] + (*previousSpectrum)[bin]) * 0.5f;
        // Maps a curve value of 0 to 1 onto 0.5 to 1, so a face where the curve is 0 still moves
        // at half strength.
        const float weight = frequencyCurve->Evaluate(t) * 0.5f + 0.5f;
        const ME::Vector3 offset = entry.faceNormal * (amplitude * weight) * extrusion;
        for (int32_t v : *entry.vertexIndices)
            (*displacedPositions)[v] = ME::Vector3Add((*restPositions)[v], offset);
    }

    for (int32_t j = 0; j < kWaveformSize; ++j)
        waveformRing->SetPosition(j, RingPoint(j));
    if (rotateWaveform)
    {
        Ref<ME::Transform> ring = waveformRing->get_transform();
        const float s = ME::Time::get_time() * waveformSpeed;
        // The current z angle is carried over; only x and y follow the noise.
        const float z = ring->get_localRotation().QuaternionGetEulerAngles().z;
        ring->set_localRotation(
            ME::QuaternionEuler(ME::Mathf::PerlinNoise(s, 0.0f) * 360.0f, ME::Mathf::PerlinNoise(0.0f, s) * 360.0f, z));
    }

    // The height is set outright, not added to the starting one. With a bounce of 4, silence gives
    // -4 and two levels of 0.5 give 0.
    icoPosition.y = verticalBounce * (level + previousLevel) - verticalBounce;
    icoTransform->set_position(icoPosition);

    // Saved only after the faces and ring have used the former values. The elements are copied
    // because ReadAudio fills the same arrays again next frame.
    for (int32_t i = 0; i < kSpectrumSize; ++i)
        (*previousSpectrum)[i] = (*spectrum)[i];
    for (int32_t i = 0; i < kWaveformSize; ++i)
        (*previousWaveform)[i] = (*waveform)[i];
    previousLevel = level;
    engineMesh->set_vertices(displacedPositions);
}
} // namespace Kits::MeshModelling
