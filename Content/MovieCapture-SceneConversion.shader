// The movie-capture kit's scene frame conversion: the main texture (with its scale and offset)
// onto the 0-1 quad as one 32-bit pixel per output pixel, opaque, since a video frame carries no
// transparency; without depth test or write.
Shader "MovieCapture/SceneConversion" {
    Properties {
        _MainTex ("Frame", 2D) = "white" {}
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
