// The camera's depth-normals texture from the deferred paths' depth and normals: the view-space normal
// in two channels, the linear 0-1 depth in two.
Shader "Hidden/Internal-CombineDepthNormals" {
    Properties {
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
        }
    }
    Fallback Off
}
