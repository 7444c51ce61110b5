// Detail meshes lit with the terrain's normal, swaying with the grass wave; cut out by the detail atlas's alpha and faded out towards the detail distance.
Shader "Hidden/TerrainEngine/Details/WavingDoublePass" {
    Properties {
        _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
        _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.375
    }
    SubShader {
        Tags { "Queue" = "AlphaTest" "RenderType" = "Grass" }
        Pass {
            Name "FORWARD"
            Tags { "LightMode" = "ForwardBase" }
            Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 1 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles3" { GpuProgramIndex 1 }
            }
        }
    }
    Fallback Off
}
