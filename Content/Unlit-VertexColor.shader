// Opaque surfaces that show their vertex colours times "_Color", unlit and unshadowed: the far
// scenery, whose colours the content builder gives each vertex, at a fraction of the lit shader's
// cost a pixel.
Shader "Unlit/VertexColor" {
    Properties {
        _Color ("Tint", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Lighting Off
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
