// The modelling kit's vertex handles: each position group's four coincident vertices spread into a
// square facing the camera, "_SquareSize" across in view units along the corner directions in the
// second uv set, in the vertex colour times "_Color"; a selected square (normal x above 0) is drawn
// half again as large.
Shader "MeshModelling/VertexSquare" {
    Properties {
        _Color ("Tint", Color) = (1, 1, 1, 1)
        _SquareSize ("Square size", Float) = 0.12
    }
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Lighting Off Cull Off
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
