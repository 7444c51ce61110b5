// The lens flares: "_FlareTexture" at the element's atlas cell times the vertex colour, added
// over everything, never depth tested.
Shader "Hidden/Internal-Flare" {
    SubShader {
        Tags { "RenderType" = "Overlay" }
        Pass {
            ZWrite Off ZTest Always Cull Off
            Blend One One
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
