// A tree prototype drawn into the imposter atlas: its cut-out colour, the alpha scaled so the
// billboards' own cutoff keeps the leaves' outline.
Shader "Hidden/Nature/Soft Occlusion Leaves Rendertex" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
        _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
        _HalfOverCutoff ("0.5 / Alpha cutoff", Range(0, 1)) = 1.0
    }
    SubShader {
        Pass {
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
