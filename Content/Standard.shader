// The default material's shader: the main texture tinted by the colour, lit by the main
// directional light (its colour and direction are the built-in light values) over the ambient, the
// constant term of the ambient probe the forward base pass sets; and the meta pass the realtime GI
// renders albedo and emission with.
Shader "Standard" {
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
        // What the realtime GI renders of the surface into the system's lightmap layout: the
        // albedo (boosted, clamped below 1) or the emission, which this shader has none of.
        Pass {
            Name "META"
            Tags { "LightMode" = "Meta" }
            Cull Off
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 2 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 2 }
            }
        }
    }
    Fallback Off
}
