// The sprite renderers' default shader: the main texture times the vertex colour (the renderer's
// tint) and "_Color". With ETC1_EXTERNAL_ALPHA the alpha comes from the red channel of the
// separate "_AlphaTex", for textures compressed without alpha. Blended over what is there, both
// faces drawn, no depth writes.
Shader "Sprites/Default" {
    Properties {
        _MainTex ("Sprite Texture", 2D) = "white" {}
        _AlphaTex ("External Alpha", 2D) = "white" {}
        _Color ("Tint", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Pass {
            Cull Off
            Lighting Off
            ZWrite Off
            Blend SrcAlpha OneMinusSrcAlpha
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
