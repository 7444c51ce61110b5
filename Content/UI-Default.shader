// The canvas elements' shader: the main texture (plus "_TextureSampleAdd", which turns an
// alpha-only texture into white with its alpha) times the vertex colour and the tint, cut to
// "_ClipRect" in canvas space while "_UseClipRect" is set. The stencil and colour-mask properties
// are what masks set; the depth test is the canvas's own global "mirel_GUIZTestMode" (always for
// overlays, less-or-equal among a camera's objects). With MIREL_UI_ALPHACLIP, fragments whose alpha
// is nearly 0 are dropped, so that they leave the stencil alone.
Shader "UI/Default" {
    Properties {
        _MainTex ("Sprite Texture", 2D) = "white" {}
        _Color ("Tint", Color) = (1, 1, 1, 1)
        _StencilComp ("Stencil Comparison", Float) = 8
        _Stencil ("Stencil ID", Float) = 0
        _StencilOp ("Stencil Operation", Float) = 0
        _StencilWriteMask ("Stencil Write Mask", Float) = 255
        _StencilReadMask ("Stencil Read Mask", Float) = 255
        _ColorMask ("Color Mask", Float) = 15
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Pass {
            Stencil {
                Ref [_Stencil]
                Comp [_StencilComp]
                Pass [_StencilOp]
                ReadMask [_StencilReadMask]
                WriteMask [_StencilWriteMask]
            }
            Cull Off
            Lighting Off
            ZWrite Off
            ZTest [mirel_GUIZTestMode]
            Blend SrcAlpha OneMinusSrcAlpha
            ColorMask [_ColorMask]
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
