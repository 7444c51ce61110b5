// The immediate-mode GUI's textures (style backgrounds, images, cursors, selections): the main
// texture times the vertex colour, its alpha cut by "_GUIClipTexture" at the second texture
// coordinates, which place each vertex on the clip texture whose opaque texels are the clip.
Shader "Hidden/Internal-GUITextureClip" {
    Properties {
        _MainTex ("Texture", 2D) = "white" {}
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
        Pass {
            Cull Off Lighting Off ZWrite Off ZTest Always
            Blend SrcAlpha OneMinusSrcAlpha
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
