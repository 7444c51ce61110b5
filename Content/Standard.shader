// The default material's shader: the main texture tinted by the colour, lit by the main
// directional light (its colour and direction are the built-in light values) over the ambient, the
// constant term of the ambient probe the forward base pass sets.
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
    }
    Fallback Off
}
