// The default material's shader: the main texture tinted by the colour, lit by the main
// directional light (its colour and direction are the built-in light values) over the ambient, the
// constant term of the ambient probe the forward base pass sets; and the meta pass the realtime GI
// renders albedo and emission with. A shadowed main light's share is scaled by its shadow: the
// receiving variants read the light's shadow map (compared in the shader, or through a shadow
// sampler where the map is native; one cascade, cascades by split sphere or by view depth) with
// the light's strength and the fade towards the shadow distance, or the screen-space collection;
// the caster pass draws the surface's depth into shadow maps.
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
                SubProgram "gles" { GpuProgramIndex 3 }
                SubProgram "gles" { GpuProgramIndex 4 }
                SubProgram "gles" { GpuProgramIndex 6 }
                SubProgram "gles" { GpuProgramIndex 7 }
                SubProgram "gles" { GpuProgramIndex 9 }
                SubProgram "gles" { GpuProgramIndex 10 }
                SubProgram "gles" { GpuProgramIndex 12 }
                SubProgram "gles3" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 3 }
                SubProgram "gles3" { GpuProgramIndex 5 }
                SubProgram "gles3" { GpuProgramIndex 6 }
                SubProgram "gles3" { GpuProgramIndex 8 }
                SubProgram "gles3" { GpuProgramIndex 9 }
                SubProgram "gles3" { GpuProgramIndex 11 }
                SubProgram "gles3" { GpuProgramIndex 12 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 3 }
                SubProgram "gles" { GpuProgramIndex 4 }
                SubProgram "gles" { GpuProgramIndex 6 }
                SubProgram "gles" { GpuProgramIndex 7 }
                SubProgram "gles" { GpuProgramIndex 9 }
                SubProgram "gles" { GpuProgramIndex 10 }
                SubProgram "gles" { GpuProgramIndex 12 }
                SubProgram "gles3" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 3 }
                SubProgram "gles3" { GpuProgramIndex 5 }
                SubProgram "gles3" { GpuProgramIndex 6 }
                SubProgram "gles3" { GpuProgramIndex 8 }
                SubProgram "gles3" { GpuProgramIndex 9 }
                SubProgram "gles3" { GpuProgramIndex 11 }
                SubProgram "gles3" { GpuProgramIndex 12 }
            }
        }
        // The surface's depth in a light's shadow map.
        Pass {
            Name "SHADOWCASTER"
            Tags { "LightMode" = "ShadowCaster" }
            ZWrite On ZTest LEqual
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 13 }
                SubProgram "gles3" { GpuProgramIndex 13 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 13 }
                SubProgram "gles3" { GpuProgramIndex 13 }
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
