// The plain copy a blit draws: the main texture (with its scale and offset) onto the 0-1 quad,
// every channel as it is, without depth test or write.
Shader "Hidden/BlitCopy" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
