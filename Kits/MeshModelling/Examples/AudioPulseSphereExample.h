#pragma once

#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// A run-time example of the modelling kit on an object with an audio source: at start an icosphere
// whose faces are each extruded a little; every frame each face is pushed out along its normal by
// one band of the audio spectrum (averaged over two frames), the sphere bounces with the signal
// level, and a line ring draws the waveform. The animation writes positions straight into the
// engine mesh; the model is built once.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// One icosphere face, its normal and every vertex sharing a position with its corners (so that
// its side walls stretch when it moves).
struct FaceRef
{
    MIREL_VALUE_TYPE(FaceRef, "Kits.MeshModelling", "FaceRef")
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
    MIREL_FIELD(Ref<MeshFace>, face);
    MIREL_FIELD(MirelEngine::Vector3, faceNormal);
    MIREL_FIELD(Ref<IndexArray>, vertexIndices);
};

class AudioPulseSphereExample final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioPulseSphereExample, MirelEngine::MonoBehaviour, "Kits.MeshModelling",
                                    "AudioPulseSphereExample")
    using FaceRefArray = Mirel::ScriptRuntime::ManagedArray<FaceRef>;
    using PositionArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using Samples = Mirel::ScriptRuntime::ManagedArray<float>;

    static constexpr int32_t kSpectrumSize = 4096;
    static constexpr int32_t kWaveformSize = 1024;

    AudioPulseSphereExample()
    {
        spectrum = Ref<Samples>(Samples::New(kSpectrumSize));
        previousSpectrum = Ref<Samples>(Samples::New(kSpectrumSize));
        waveform = Ref<Samples>(Samples::New(kWaveformSize));
        previousWaveform = Ref<Samples>(Samples::New(kWaveformSize));
    }

    MIREL_FIELD(Ref<EditableMesh>, ico);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, engineMesh);
    MIREL_FIELD(Ref<MirelEngine::Transform>, icoTransform);
    MIREL_FIELD(Ref<MirelEngine::AudioSource>, audioSource);
    MIREL_FIELD(Ref<FaceRefArray>, faceRefs);
    MIREL_FIELD(Ref<PositionArray>, restPositions);
    MIREL_FIELD(Ref<PositionArray>, displacedPositions);
    MIREL_FIELD(float, icoRadius) = 2.0f;
    MIREL_FIELD(int32_t, icoSubdivisions) = 2;
    MIREL_FIELD(float, startExtrusion) = 0.1f;
    MIREL_FIELD(Ref<MirelEngine::Material>, icoMaterial);
    MIREL_FIELD(float, extrusion) = 30.0f;
    MIREL_FIELD(int32_t, spectrumBins) = 32;
    MIREL_FIELD(float, verticalBounce) = 4.0f;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, frequencyCurve);
    MIREL_FIELD(Ref<MirelEngine::LineRenderer>, waveformRing);
    MIREL_FIELD(float, waveformHeight) = 2.0f;
    MIREL_FIELD(float, waveformRadius) = 20.0f;
    MIREL_FIELD(float, waveformSpeed) = 0.1f;
    MIREL_FIELD(bool, rotateWaveform) = false;
    MIREL_FIELD(bool, attachWaveform) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, missingClipNotice);
    MIREL_FIELD(MirelEngine::Vector3, icoPosition) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    MIREL_FIELD(float, faceCount) = 0.0f;
    MIREL_FIELD(Ref<Samples>, spectrum);
    MIREL_FIELD(Ref<Samples>, previousSpectrum);
    MIREL_FIELD(Ref<Samples>, waveform);
    MIREL_FIELD(Ref<Samples>, previousWaveform);
    MIREL_FIELD(float, level) = 0.0f;
    MIREL_FIELD(float, previousLevel) = 0.0f;

    void Start();
    void Update();
    // Reads this frame's spectrum and samples from the audio source.
    void ReadAudio();
    // Everything after the read: the faces, the ring, the bounce, then the engine mesh.
    void Animate();
    // The square root of the mean absolute sample (not of the squares).
    static float RootMeanAbsolute(const Ref<Samples>& samples);
    // A ring position of the waveform.
    MirelEngine::Vector3 RingPoint(int32_t index) const;
};
} // namespace Kits::MeshModelling
