// The depth-normals replacement pass: the view-space normal in two channels and the linear 0-1 depth
// in two, for every opaque object.
Shader "Hidden/Camera-DepthNormalTexture" {
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 0 } }
        }
    }
    Fallback Off
}
