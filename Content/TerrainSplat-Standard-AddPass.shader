// The standard kind's further splat passes, four layers each, added onto the first pass's colour
// with their direct light only (the ambient term came with the first pass).
Shader "Hidden/TerrainEngine/Splatmap/Standard-AddPass" {
    Properties {
        _Control ("Control (RGBA)", 2D) = "red" {}
        _Splat3 ("Layer 3 (A)", 2D) = "white" {}
        _Splat2 ("Layer 2 (B)", 2D) = "white" {}
        _Splat1 ("Layer 1 (G)", 2D) = "white" {}
        _Splat0 ("Layer 0 (R)", 2D) = "white" {}
        _Normal3 ("Normal 3 (A)", 2D) = "bump" {}
        _Normal2 ("Normal 2 (B)", 2D) = "bump" {}
        _Normal1 ("Normal 1 (G)", 2D) = "bump" {}
        _Normal0 ("Normal 0 (R)", 2D) = "bump" {}
        _Metallic0 ("Metallic 0", Range(0, 1)) = 0
        _Metallic1 ("Metallic 1", Range(0, 1)) = 0
        _Metallic2 ("Metallic 2", Range(0, 1)) = 0
        _Metallic3 ("Metallic 3", Range(0, 1)) = 0
        _Smoothness0 ("Smoothness 0", Range(0, 1)) = 1
        _Smoothness1 ("Smoothness 1", Range(0, 1)) = 1
        _Smoothness2 ("Smoothness 2", Range(0, 1)) = 1
        _Smoothness3 ("Smoothness 3", Range(0, 1)) = 1
        _MainTex ("BaseMap (RGB)", 2D) = "white" {}
        _Color ("Main Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "Queue" = "Geometry-99" "IgnoreProjector" = "True" "RenderType" = "Opaque" }
        Pass {
            Name "FORWARD"
            Tags { "LightMode" = "ForwardBase" }
            ZWrite Off
            Blend One One
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
            }
        }
    }
    Fallback Off
}
