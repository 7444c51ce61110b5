// One cubemap face copied from "_MainTex" at level "_Level" along the face quad's corner
// directions (a fractional level blends the two mips around it).
Shader "Hidden/CubeCopy" {
    Properties {
        _MainTex ("Main", Cube) = "" {}
        _Level ("Level", Float) = 0
    }
    SubShader {
        Pass {
            ZTest LEqual Cull Off ZWrite On
            Program "vp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
            Program "fp" { SubProgram "gles" { GpuProgramIndex 0 } SubProgram "gles3" { GpuProgramIndex 1 } }
        }
    }
    Fallback Off
}
