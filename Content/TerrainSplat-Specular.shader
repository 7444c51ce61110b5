// The terrain's first splat pass of the legacy specular kind: up to four layers blended by the
// control texture's channels, lit per pixel by the main directional light over the ambient's
// constant term, with a highlight of the specular colour whose sharpness is the shininess and
// whose strength is the layers' alpha (their gloss). With _TERRAIN_NORMAL_MAP the layers' normal
// maps bend the normal. Further layers draw with the add pass, far patches with the base shader.
Shader "Nature/Terrain/Specular" {
    Properties {
        _SpecColor ("Specular Color", Color) = (0.5, 0.5, 0.5, 1)
        _Shininess ("Shininess", Range(0.03, 1)) = 0.078125
        _Control ("Control (RGBA)", 2D) = "red" {}
        _Splat3 ("Layer 3 (A)", 2D) = "white" {}
        _Splat2 ("Layer 2 (B)", 2D) = "white" {}
        _Splat1 ("Layer 1 (G)", 2D) = "white" {}
        _Splat0 ("Layer 0 (R)", 2D) = "white" {}
        _Normal3 ("Normal 3 (A)", 2D) = "bump" {}
        _Normal2 ("Normal 2 (B)", 2D) = "bump" {}
        _Normal1 ("Normal 1 (G)", 2D) = "bump" {}
        _Normal0 ("Normal 0 (R)", 2D) = "bump" {}
        _MainTex ("BaseMap (RGB)", 2D) = "white" {}
        _Color ("Main Color", Color) = (1, 1, 1, 1)
    }
    Dependency "AddPassShader" = "Hidden/TerrainEngine/Splatmap/Specular-AddPass"
    Dependency "BaseMapShader" = "Hidden/TerrainEngine/Splatmap/Specular-Base"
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
