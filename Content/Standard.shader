// The default material's shader: the main texture tinted by the colour, lit by the main
// directional light (its colour and direction are the built-in light values) over the ambient, the
// constant term of the ambient probe the forward base pass sets; each further per-pixel light added
// by the additive pass; and the meta pass the realtime GI renders albedo and emission with. A
// shadowed main light's share is scaled by its shadow: the receiving variants read the light's
// shadow map (compared in the shader, or through a shadow sampler where the map is native; one
// cascade, cascades by split sphere or by view depth) with the light's strength and the fade
// towards the shadow distance, or the screen-space collection; the additive pass reads a spot
// light's depth map the same way and a point light's cube map of distances; the caster pass draws
// the surface's depth into shadow maps, and its distance from a point light into a cube map.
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
                SubProgram "gles" { GpuProgramIndex 24 }
                SubProgram "gles3" { GpuProgramIndex 13 }
                SubProgram "gles3" { GpuProgramIndex 24 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 13 }
                SubProgram "gles" { GpuProgramIndex 24 }
                SubProgram "gles3" { GpuProgramIndex 13 }
                SubProgram "gles3" { GpuProgramIndex 24 }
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
        // Each further per-pixel light of the object, added over the base pass: its falloff, cone
        // or cookie, and its shadow.
        Pass {
            Name "FORWARDADD"
            Tags { "LightMode" = "ForwardAdd" }
            ZWrite Off Blend One One
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 14 }
                SubProgram "gles" { GpuProgramIndex 15 }
                SubProgram "gles" { GpuProgramIndex 16 }
                SubProgram "gles" { GpuProgramIndex 17 }
                SubProgram "gles" { GpuProgramIndex 18 }
                SubProgram "gles" { GpuProgramIndex 19 }
                SubProgram "gles" { GpuProgramIndex 20 }
                SubProgram "gles" { GpuProgramIndex 22 }
                SubProgram "gles" { GpuProgramIndex 23 }
                SubProgram "gles3" { GpuProgramIndex 14 }
                SubProgram "gles3" { GpuProgramIndex 15 }
                SubProgram "gles3" { GpuProgramIndex 16 }
                SubProgram "gles3" { GpuProgramIndex 17 }
                SubProgram "gles3" { GpuProgramIndex 18 }
                SubProgram "gles3" { GpuProgramIndex 19 }
                SubProgram "gles3" { GpuProgramIndex 21 }
                SubProgram "gles3" { GpuProgramIndex 22 }
                SubProgram "gles3" { GpuProgramIndex 23 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 14 }
                SubProgram "gles" { GpuProgramIndex 15 }
                SubProgram "gles" { GpuProgramIndex 16 }
                SubProgram "gles" { GpuProgramIndex 17 }
                SubProgram "gles" { GpuProgramIndex 18 }
                SubProgram "gles" { GpuProgramIndex 19 }
                SubProgram "gles" { GpuProgramIndex 20 }
                SubProgram "gles" { GpuProgramIndex 22 }
                SubProgram "gles" { GpuProgramIndex 23 }
                SubProgram "gles3" { GpuProgramIndex 14 }
                SubProgram "gles3" { GpuProgramIndex 15 }
                SubProgram "gles3" { GpuProgramIndex 16 }
                SubProgram "gles3" { GpuProgramIndex 17 }
                SubProgram "gles3" { GpuProgramIndex 18 }
                SubProgram "gles3" { GpuProgramIndex 19 }
                SubProgram "gles3" { GpuProgramIndex 21 }
                SubProgram "gles3" { GpuProgramIndex 22 }
                SubProgram "gles3" { GpuProgramIndex 23 }
            }
        }
    }
    Fallback Off
}
