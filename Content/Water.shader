// The game's water surface: a base colour with a specular glint from "_WorldLightDir", the
// planar reflection "_ReflectionTex" read at the surface's screen position and mixed in by
// "_Reflectivity" (WATER_REFLECTIVE), the edges faded where the scene's depth comes close
// (WATER_EDGEBLEND_ON, over "_CameraDepthTexture", "_EdgeFade" per unit of depth) and waves of
// "_WaveParams" (height, frequency, speed) moving the vertices (WATER_VERTEX_DISPLACEMENT_ON).
// The quality's level of detail picks a sub-shader: 501 has all of it, 301 no waves, 201 only the
// colour and the glint. Blended over the scene, without depth write or culling.
Shader "Game/Water" {
    Properties {
        _ReflectionTex ("Reflection", 2D) = "black" {}
        _BaseColor ("Base colour", Color) = (0.1, 0.3, 0.4, 1)
        _Reflectivity ("Reflectivity", Range(0, 1)) = 0.6
        _Specular ("Specular", Range(0, 1)) = 0.5
        _WorldLightDir ("Light direction", Vector) = (0, -1, 0, 0)
        _EdgeFade ("Edge fade", Float) = 2
        _WaveParams ("Waves", Vector) = (0.05, 1.5, 1, 0)
    }
    // High quality: reflection, edge blending and waves.
    SubShader {
        LOD 501
        Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
        Pass {
            Blend SrcAlpha OneMinusSrcAlpha
            ZWrite Off Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles" { GpuProgramIndex 2 }
                SubProgram "gles" { GpuProgramIndex 3 }
                SubProgram "gles" { GpuProgramIndex 4 }
                SubProgram "gles" { GpuProgramIndex 5 }
                SubProgram "gles" { GpuProgramIndex 6 }
                SubProgram "gles" { GpuProgramIndex 7 }
                SubProgram "gles3" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
                SubProgram "gles3" { GpuProgramIndex 4 }
                SubProgram "gles3" { GpuProgramIndex 5 }
                SubProgram "gles3" { GpuProgramIndex 6 }
                SubProgram "gles3" { GpuProgramIndex 7 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles" { GpuProgramIndex 2 }
                SubProgram "gles" { GpuProgramIndex 3 }
                SubProgram "gles" { GpuProgramIndex 4 }
                SubProgram "gles" { GpuProgramIndex 5 }
                SubProgram "gles" { GpuProgramIndex 6 }
                SubProgram "gles" { GpuProgramIndex 7 }
                SubProgram "gles3" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
                SubProgram "gles3" { GpuProgramIndex 4 }
                SubProgram "gles3" { GpuProgramIndex 5 }
                SubProgram "gles3" { GpuProgramIndex 6 }
                SubProgram "gles3" { GpuProgramIndex 7 }
            }
        }
    }
    // Medium quality: reflection and edge blending.
    SubShader {
        LOD 301
        Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
        Pass {
            Blend SrcAlpha OneMinusSrcAlpha
            ZWrite Off Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 8 }
                SubProgram "gles" { GpuProgramIndex 9 }
                SubProgram "gles" { GpuProgramIndex 10 }
                SubProgram "gles" { GpuProgramIndex 11 }
                SubProgram "gles3" { GpuProgramIndex 8 }
                SubProgram "gles3" { GpuProgramIndex 9 }
                SubProgram "gles3" { GpuProgramIndex 10 }
                SubProgram "gles3" { GpuProgramIndex 11 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 8 }
                SubProgram "gles" { GpuProgramIndex 9 }
                SubProgram "gles" { GpuProgramIndex 10 }
                SubProgram "gles" { GpuProgramIndex 11 }
                SubProgram "gles3" { GpuProgramIndex 8 }
                SubProgram "gles3" { GpuProgramIndex 9 }
                SubProgram "gles3" { GpuProgramIndex 10 }
                SubProgram "gles3" { GpuProgramIndex 11 }
            }
        }
    }
    // Low quality: the colour and the glint.
    SubShader {
        LOD 201
        Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
        Pass {
            Blend SrcAlpha OneMinusSrcAlpha
            ZWrite Off Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 12 }
                SubProgram "gles3" { GpuProgramIndex 12 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 12 }
                SubProgram "gles3" { GpuProgramIndex 12 }
            }
        }
    }
    Fallback Off
}
