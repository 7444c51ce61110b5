// The terrain's first splat pass of the standard kind: up to four layers blended by the control
// texture's channels, each with its metallic value and its smoothness (times the layer texture's
// alpha), lit per pixel by the main directional light with a specular lobe as sharp as the surface
// is smooth, over the ambient's constant term. With _TERRAIN_NORMAL_MAP the layers' normal maps
// bend the normal. Further layers draw with the add pass, far patches with the base map shader.
Shader "Nature/Terrain/Standard" {
    Properties {
        _Control ("Control (RGBA)", 2D) = "red" {}
        _Splat3 ("Layer 3 (A)", 2D) = "white" {}
        _Splat2 ("Layer 2 (B)", 2D) = "white" {}
        _Splat1 ("Layer 1 (G)", 2D) = "white" {}
        _Splat0 ("Layer 0 (R)", 2D) = "white" {}
        _Normal3 ("Normal 3 (A)", 2D) = "bump" {}
        _Normal2 ("Normal 2 (B)", 2D) = "bump" {}
        _Normal1 ("Normal 1 (G)", 2D) = "bump" {}
        _Normal0 ("Normal 0 (R)", 2D) = "bump" {}
        _Metallic0 ("Metallic 0", Range(0, 1)) = 0
        _Metallic1 ("Metallic 1", Range(0, 1)) = 0
        _Metallic2 ("Metallic 2", Range(0, 1)) = 0
        _Metallic3 ("Metallic 3", Range(0, 1)) = 0
        _Smoothness0 ("Smoothness 0", Range(0, 1)) = 1
        _Smoothness1 ("Smoothness 1", Range(0, 1)) = 1
        _Smoothness2 ("Smoothness 2", Range(0, 1)) = 1
        _Smoothness3 ("Smoothness 3", Range(0, 1)) = 1
        _MainTex ("BaseMap (RGB)", 2D) = "white" {}
        _Color ("Main Color", Color) = (1, 1, 1, 1)
    }
    Dependency "AddPassShader" = "Hidden/TerrainEngine/Splatmap/Standard-AddPass"
    Dependency "BaseMapShader" = "Diffuse"
    SubShader {
        Tags { "Queue" = "Geometry-100" "RenderType" = "Opaque" }
        Pass {
            Name "FORWARD"
            Tags { "LightMode" = "ForwardBase" }
            Program "vp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
            }
            Program "fp" {
                SubProgram "gles" { GpuProgramIndex 0 }
                SubProgram "gles" { GpuProgramIndex 1 }
                SubProgram "gles3" { GpuProgramIndex 2 }
                SubProgram "gles3" { GpuProgramIndex 3 }
            }
        }
    }
    Fallback Off
}
