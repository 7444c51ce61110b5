// The Standard shader's unshadowed forward base light for meshes of flat faces: the main texture
// tinted by the colour, lit by the main directional light over the ambient's constant term. A flat
// face takes the same light at every point, so it is worked out at the vertices, which saves the
// frame most of a lit pixel's cost. It neither casts nor receives shadows.
Shader "Standard (Flat)" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
        _MainTex ("Albedo", 2D) = "white" {}
    }
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Name "FORWARD"
            Tags { "LightMode" = "ForwardBase" }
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
