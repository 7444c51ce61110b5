// Tree leaves cut out by their texture's alpha, drawn as mesh trees near the camera: scaled per
// tree, bent by the wind about their root and squashed towards their billboard's plane as they
// fade; lit by the main directional light over the ambient. Its billboard form renders the
// imposter atlas.
Shader "Nature/Soft Occlusion Leaves" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
        _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
        _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.5
    }
    Dependency "BillboardShader" = "Hidden/Nature/Soft Occlusion Leaves Rendertex"
    SubShader {
        Tags { "Queue" = "AlphaTest" "RenderType" = "TreeTransparentCutout" }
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
