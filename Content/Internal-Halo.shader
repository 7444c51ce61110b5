// The lights' halos: the falloff texture's alpha at the sprite's texture coordinate times the
// vertex colour (the light's colour and brightness), added over the scene without depth writes.
Shader "Hidden/Internal-Halo" {
    SubShader {
        Tags { "RenderType" = "Overlay" }
        Pass {
            ZWrite Off Cull Off
            Blend One One
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
