// One flat colour, "_Color", over everything it covers, blended by its alpha, without depth test or
// write: the outlines and frames the engine's inspection views draw over a finished frame.
Shader "Unlit/Color" {
    Properties {
        _Color ("Main Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Blend SrcAlpha OneMinusSrcAlpha
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
