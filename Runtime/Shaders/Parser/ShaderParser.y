%code requires {
#include "Runtime/Shaders/Parser/ShaderParseContext.h"

// The value union holds plain words only, so the parser's stack may grow by copying.
#define YYSTYPE_IS_TRIVIAL 1
}

%code {
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <strings.h>

using namespace Corvan;

namespace
{
int yylex(ShaderTokenValue* value)
{
    return NextToken(value);
}

void yyerror(const char* message)
{
    ReportParseError(message);
}

// The parser's stack lives in the shader's memory.
void* AllocateStack(size_t size)
{
    return MIREL_MALLOC(kMemShader, size);
}
void FreeStack(void* p)
{
    MIREL_FREE(kMemShader, p);
}
#define YYMALLOC AllocateStack
#define YYFREE FreeStack

int32_t ToInt(float v)
{
    if (!(v > float(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (v >= float(INT_MAX))
        return INT_MAX;
    return int32_t(v);
}

StateValue Constant(float v)
{
    return StateValue::Literal(v);
}

StateValue FromParsed(ParsedValue v)
{
    StateValue value;
    value.value = v.value;
    value.propertyId = v.propertyId;
    return value;
}

ParsedValue ParsedConstant(float v)
{
    return ParsedValue{v, -1};
}

// A property reference: the text's property id, the text freed.
ParsedValue ParsedReference(char* text)
{
    ParsedValue v{0.0f, GetPropertyID(text)};
    FreeParseString(text);
    return v;
}

core::string TakeString(char* text)
{
    core::string s(text);
    FreeParseString(text);
    return s;
}

core::string UpperCased(const char* text)
{
    core::string s(text);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char(std::toupper(static_cast<unsigned char>(s[i])));
    return s;
}

ParserColor* NewColor()
{
    return MIREL_NEW(ParserColor, kMemShader);
}
void DestroyColor(ParserColor* color)
{
    MIREL_DELETE(color, kMemShader);
}
void TakeColor(ParserColor& target, ParserColor* color)
{
    target = *color;
    DestroyColor(color);
}
void DestroyProperty(ParserProperty* property)
{
    MIREL_DELETE(property, kMemShader);
}

// Keys already present keep their value; the block's own later keys have already won.
void MergeTags(ShaderTagMap& target, const ShaderTagMap& block)
{
    for (const auto& tag : block)
        target.insert(tag);
}

// The source channels a binding names, matched in any case; -1 for a name none has.
int32_t SourceChannel(const char* name)
{
    static const char* const kNames[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
    for (int32_t i = 0; i < int32_t(sizeof(kNames) / sizeof(kNames[0])); ++i)
    {
        if (strcasecmp(name, kNames[i]) == 0)
            return i;
    }
    return -1;
}

void Bind(ParserChannels& channels, int32_t source, int32_t target)
{
    channels.source[target] = source;
    channels.targetMask |= 1u << target;
    if (source >= 0)
        channels.sourceMask |= 1u << source;
}

// A source goes only where the fixed inputs can take it: a vertex to the vertex, a normal to the
// normal, a colour to the colour, texture coordinates and tangents to texture coordinates;
// attributes take anything.
void BindValidated(ParserChannels& channels, char* sourceName, int32_t target)
{
    const int32_t source = SourceChannel(sourceName);
    FreeParseString(sourceName);
    const bool valid = (source == 0 && target == 0) || target == -1 || (target >= 12 && target <= 27) ||
                       (source == 1 && target == 2) || (source == 2 && target == 1) ||
                       (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!valid)
    {
        GetShaderParseContext().errors->Add(FormatToString("Invalid channel binding (%d to %d)", source, target).c_str(), 0, false);
        return;
    }
    if (target >= 0)
        Bind(channels, source, target);
}

ParserRenderState& Block()
{
    return ParserTopState().block;
}

// Combiner words: source B in byte 0, the operation in byte 1, source A in byte 2, scale in byte 3.
uint32_t Combiner(uint32_t a, uint32_t operation, uint32_t b, uint32_t scale)
{
    return (scale << 24) | (a << 16) | (operation << 8) | b;
}

void AddVectorParam(ParserSubProgram* sub, int32_t type, float index, char* name, float columns)
{
    if (sub == nullptr)
    {
        FreeParseString(name);
        return;
    }
    ParserVectorParam param;
    param.name = TakeString(name);
    param.type = type;
    param.index = ToInt(index);
    param.columns = ToInt(columns);
    if (sub->constantBuffers.empty())
        sub->vectorParams.push_back(std::move(param));
    else
        sub->constantBuffers.back().vectorParams.push_back(std::move(param));
}

void AddMatrixParam(ParserSubProgram* sub, int32_t type, float index, char* name, float rows)
{
    if (sub == nullptr)
    {
        FreeParseString(name);
        return;
    }
    ParserMatrixParam param;
    param.name = TakeString(name);
    param.type = type;
    param.index = ToInt(index);
    param.rows = ToInt(rows);
    if (sub->constantBuffers.empty())
        sub->matrixParams.push_back(std::move(param));
    else
        sub->constantBuffers.back().matrixParams.push_back(std::move(param));
}

void AddTextureParam(ParserSubProgram* sub, int32_t index, char* name, int32_t dimension, int32_t sampler)
{
    if (sub == nullptr)
    {
        FreeParseString(name);
        return;
    }
    ParserTextureParam param;
    param.name = TakeString(name);
    param.index = index;
    param.samplerIndex = sampler;
    param.dimension = dimension;
    sub->textureParams.push_back(std::move(param));
}

ParserTextureStage& Stage()
{
    return GetShaderParseContext().stages.back();
}

ParserProperty& CurrentProperty()
{
    return *GetShaderParseContext().property;
}

void SetPropertyKind(int32_t kind, float x, float y, float z)
{
    ParserProperty& property = CurrentProperty();
    property.kind = kind;
    property.defaultValue[0] = x;
    property.defaultValue[1] = y;
    property.defaultValue[2] = z;
    property.defaultValue[3] = 0.0f;
    property.textureDimension = 5;
}

void SetPropertyFromVector(int32_t kind)
{
    const float* v = GetShaderParseContext().vector;
    SetPropertyKind(kind, v[0], v[1], v[2]);
    CurrentProperty().defaultValue[3] = v[3];
}

void SetVector(float x, float y, float z, float w)
{
    float* v = GetShaderParseContext().vector;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

void SetTextureProperty(int32_t dimension, char* defaultTexture)
{
    ParserProperty& property = CurrentProperty();
    property.kind = ParserProperty::kTexture;
    property.defaultTexture = TakeString(defaultTexture);
    property.textureDimension = dimension;
}

// A named block the renderer has no use for builds nothing; its items are read and dropped.
void BeginSubProgram(const char* name)
{
    ShaderParseContext& context = GetShaderParseContext();
    context.skipSubProgram = name != nullptr && !SubProgramMatchesRenderer(context.renderer, name);
    DestroyParserSubProgram(context.subProgram);
    context.subProgram = context.skipSubProgram ? nullptr : MIREL_NEW(ParserSubProgram, kMemShader);
}

// A kept variant joins the program; one of a program with a bad type goes with it.
void EndSubProgram()
{
    ShaderParseContext& context = GetShaderParseContext();
    if (context.subProgram != nullptr && context.program != nullptr)
        context.program->subPrograms.push_back(context.subProgram);
    else
        DestroyParserSubProgram(context.subProgram);
    context.subProgram = nullptr;
    context.skipSubProgram = false;
}

const char* const kStageSlotNames[ParserPass::kProgramSlotCount] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
} // namespace
}

%define api.pure full
%define api.value.type {union Corvan::ShaderTokenValue}
%define api.token.prefix {TOK_}
%define parse.error simple

%token SHADER PROPERTIES RANGE BINDCHANNELS TAGS LOD SUBSHADER CATEGORY FALLBACK DEPENDENCY
%token CUSTOMEDITOR ON OFF SEPARATESPECULAR OFFSET NAMEKEY ZWRITE ALPHATOMASK CULL MATERIAL
%token AMBIENT DIFFUSE SPECULAR EMISSION SHININESS COLOR LIGHTING GPUPROGRAMID BIND ZTEST
%token ALPHATEST FOG STENCIL COLORMATERIAL BLEND BLENDOP PASS GRABPASS USEPASS PROGRAM SUBPROGRAM
%token SETTEXTURE FLOAT VECTOR MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER
%token GPUPROGRAMINDEX VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT
%token SCALARSHORT CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token MODE DENSITY STENCILREF READMASK WRITEMASK COMP COMPFRONT COMPBACK STENCILPASS FAIL ZFAIL
%token PASSFRONT FAILFRONT ZFAILFRONT PASSBACK FAILBACK ZFAILBACK
%token <integer> COLORMASK CULLMODE BLENDFACTOR BLENDOPERATION DIMENSION COMBINESOURCE TEXGENMODE
%token <integer> CHANNEL COMPARE COLORMASKVALUE COLORMATERIALMODE FOGMODE STENCILOP
%token <text> ID STRING PROPREF
%token <number> NUMBER

%type <value> value switch compare_operand factor blend_operation stencil_operation
%type <integer> on_off scale_opt combine_source_value
%type <combiner> combine combine_op
%type <color> colour
%type <property> attributes
%type <subShader> passes
%type <pass> pass
%type <grabPass> grab_items

%destructor { FreeParseString($$); } <text>
%destructor { DestroyColor($$); } <color>
%destructor { DestroyProperty($$); } <property>
%destructor { DestroyParserSubShader($$); } <subShader>
%destructor { DestroyParserPass($$); } <pass>
%destructor { DestroyParserPass($$); } <grabPass>

%%

shader:
    SHADER STRING
        {
            ShaderParseContext& context = GetShaderParseContext();
            context.shader->name = TakeString($2);
            // The stack keeps its slot until the rule ends: a failed parse must not free it again.
            $2 = nullptr;
            SetCurrentShaderName(context.shader->name);
        }
    '{' properties_opt body '}'
    ;

body:
    %empty
  | body body_item
    ;

body_item:
    category
  | subshader
  | FALLBACK STRING                 { GetShaderParseContext().shader->fallbackName = TakeString($2); }
  | FALLBACK STRING ',' NUMBER      { GetShaderParseContext().shader->fallbackName = TakeString($2); }
  | FALLBACK OFF                    { GetShaderParseContext().shader->fallbackOff = true; }
  | DEPENDENCY STRING '=' STRING
        {
            core::string name = TakeString($2);
            GetShaderParseContext().shader->dependencies.emplace_back(std::move(name), TakeString($4));
        }
  | CUSTOMEDITOR STRING             { GetShaderParseContext().shader->customEditorName = TakeString($2); }
    ;

category:
    CATEGORY '{' { ParserPushState(); } state_list body '}' { ParserPopState(); }
    ;

subshader:
    SUBSHADER '{' { ParserPushState(); } passes '}'
        {
            ParserSubShader* sub = $4;
            sub->tags = ParserTopState().tags;
            sub->lod = ParserTopState().lod;
            GetShaderParseContext().shader->subShaders.push_back(sub);
            ParserPopState();
        }
    ;

    /* State commands before a pass write the sub-shader's state, so they hold for that pass and
       every later one; the sub-shader ends with a pass. */
passes:
    state_list pass
        {
            $$ = MIREL_NEW(ParserSubShader, kMemShader);
            $$->passes.push_back($2);
        }
  | passes state_list pass
        {
            $$ = $1;
            $$->passes.push_back($3);
        }
    ;

pass:
    PASS '{'
        {
            ShaderParseContext& context = GetShaderParseContext();
            ParserPushState();
            for (ParserProgram*& program : context.programs)
            {
                DestroyParserProgram(program);
                program = nullptr;
            }
            context.stages.clear();
        }
    state_list texture_stages '}'
        {
            ShaderParseContext& context = GetShaderParseContext();
            ParserPass* pass = MIREL_NEW(ParserPass, kMemShader);
            pass->state = ParserTopState();
            pass->textureStages = context.stages;
            context.stages.clear();
            for (int32_t i = 0; i < ParserPass::kProgramSlotCount; ++i)
            {
                pass->programs[i] = context.programs[i];
                context.programs[i] = nullptr;
            }
            ParserPopState();
            $$ = pass;
        }
  | GRABPASS '{' grab_items '}'     { $$ = $3; }
  | USEPASS STRING
        {
            ParserUsePass* pass = MIREL_NEW(ParserUsePass, kMemShader);
            pass->name = TakeString($2);
            $$ = pass;
        }
    ;

grab_items:
    %empty                          { $$ = MIREL_NEW(ParserGrabPass, kMemShader); }
  | grab_items TAGS '{' { GetShaderParseContext().tags.clear(); } tags '}'
        {
            $$ = $1;
            MergeTags($$->tags, GetShaderParseContext().tags);
        }
  | grab_items NAMEKEY STRING
        {
            $$ = $1;
            $$->name = UpperCased($3);
            FreeParseString($3);
        }
  | grab_items STRING
        {
            $$ = $1;
            $$->textureName = TakeString($2);
        }
    ;

tags:
    %empty
  | tags tag
    ;

tag:
    ID '=' ID
        {
            GetShaderParseContext().tags[ShaderTagNameToID($1)] = ShaderTagNameToID($3);
            FreeParseString($3);
            FreeParseString($1);
        }
  | STRING '=' STRING
        {
            GetShaderParseContext().tags[ShaderTagNameToID($1)] = ShaderTagNameToID($3);
            FreeParseString($3);
            FreeParseString($1);
        }
    ;

properties_opt:
    %empty
  | PROPERTIES '{' property_list '}'
    ;

property_list:
    %empty
  | property_list property
    ;

attributes:
    %empty
        {
            $$ = MIREL_NEW(ParserProperty, kMemShader);
            GetShaderParseContext().property = $$;
        }
  | attributes PROPREF
        {
            static const char* const kFlagNames[] = {"HideInInspector", "PerRendererData", "NoScaleOffset", "Normal", "HDR", "Gamma", "sRGB"};
            static const uint32_t kFlags[] = {ParserProperty::kHideInInspector, ParserProperty::kPerRendererData,
                                              ParserProperty::kNoScaleOffset, ParserProperty::kNormal,
                                              ParserProperty::kHDR, ParserProperty::kGamma, ParserProperty::kGamma};
            $$ = $1;
            bool known = false;
            for (size_t i = 0; i < sizeof(kFlags) / sizeof(kFlags[0]) && !known; ++i)
            {
                if (strcasecmp($2, kFlagNames[i]) == 0)
                {
                    $$->flags |= kFlags[i];
                    known = true;
                }
            }
            if (!known)
                $$->attributes.push_back(core::string($2));
            FreeParseString($2);
        }
    ;

property:
    attributes ID '(' STRING ',' property_kind
        {
            ParserProperty& property = *$1;
            property.name = TakeString($2);
            property.description = TakeString($4);
            GetShaderParseContext().shader->properties.push_back(std::move(property));
            GetShaderParseContext().property = nullptr;
            DestroyProperty($1);
        }
    ;

    /* Each form writes the property just appended to the shader. */
property_kind:
    COLOR ')' '=' vector            { SetPropertyFromVector(ParserProperty::kColor); }
  | FLOAT ')' '=' vector            { SetPropertyFromVector(ParserProperty::kVector); }
  | VECTOR ')' '=' vector           { SetPropertyFromVector(ParserProperty::kVector); }
  | FLOAT ')' '=' NUMBER            { SetPropertyKind(ParserProperty::kFloat, $4, 0.0f, 0.0f); }
  | RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
                                    { SetPropertyKind(ParserProperty::kRange, $9, $3, $5); }
  | DIMENSION ')' '=' STRING
        {
            SetTextureProperty($1, $4);
            $4 = nullptr;
        }
    texture_block_opt
    ;

texture_block_opt:
    %empty
  | '{' texture_options '}'
    ;

vector:
    '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'   { SetVector($2, $4, $6, $8); }
  | '(' NUMBER ',' NUMBER ',' NUMBER ')'              { SetVector($2, $4, $6, 1.0f); }
    ;

texture_options:
    %empty
  | texture_options texture_option
    ;

texture_option:
    DIMENSION
  | TEXGEN TEXGENMODE               { AddParseMessage("Fixed function TexGen used; it doesn't do anything now", true); }
  | MATRIX PROPREF
        {
            AddParseMessage(FormatToString("Fixed function texture matrix '%s' used; they don't do anything now", $2).c_str(), true);
            FreeParseString($2);
        }
  | LIGHTMAPMODE
    ;

state_list:
    %empty
  | state_list state_command
    ;

state_command:
    LOD NUMBER                      { ParserTopState().lod = ToInt($2); }
  | NAMEKEY STRING                  { ParserTopState().name = UpperCased($2); FreeParseString($2); }
  | TAGS '{' { GetShaderParseContext().tags.clear(); } tags '}'
                                    { MergeTags(ParserTopState().tags, GetShaderParseContext().tags); }
  | BINDCHANNELS '{' bindings '}'
  | MATERIAL '{' material_items '}'
  | FOG '{' fog_items '}'
  | COLOR colour                    { TakeColor(Block().color, $2); }
  | LIGHTING on_off                 { Block().lighting = Constant(float($2)); }
  | SEPARATESPECULAR on_off         { Block().separateSpecular = Constant(float($2)); }
  | ALPHATOMASK switch              { Block().alphaToMask = FromParsed($2); }
  | ZTEST compare_operand           { Block().depthTest = FromParsed($2); }
  | ZTEST ON                        { Block().depthTest = Constant(4.0f); }
  | ZTEST OFF                       { Block().depthTest = Constant(0.0f); }
  | ZWRITE switch                   { Block().depthWrite = FromParsed($2); }
  | COLORMATERIAL COLORMATERIALMODE { Block().colorMaterial = Constant(float($2)); }
  | COLORMASK PROPREF               { Block().colorMask = FromParsed(ParsedReference($2)); }
  | COLORMASK COLORMASKVALUE        { Block().colorMask = Constant(float($2)); }
  | COLORMASK OFF                   { Block().colorMask = Constant(0.0f); }
  | ALPHATEST compare_operand value
        {
            // A referenced function is not read: only constants choose one.
            Block().alphaTestFunction = Constant($2.propertyId == -1 ? $2.value : 0.0f);
            Block().alphaTestReference = FromParsed($3);
        }
  | ALPHATEST ON value
        {
            Block().alphaTestFunction = Constant(4.0f);
            Block().alphaTestReference = FromParsed($3);
        }
  | ALPHATEST OFF                   { Block().alphaTestFunction = Constant(0.0f); }
  | CULL PROPREF                    { Block().cull = FromParsed(ParsedReference($2)); }
  | CULL CULLMODE                   { Block().cull = Constant(float($2)); }
  | CULL OFF                        { Block().cull = Constant(0.0f); }
  | BLEND factor factor ',' factor factor
        {
            Block().sourceBlend = FromParsed($2);
            Block().destinationBlend = FromParsed($3);
            Block().sourceBlendAlpha = FromParsed($5);
            Block().destinationBlendAlpha = FromParsed($6);
        }
  | BLEND factor factor
        {
            Block().sourceBlend = Block().sourceBlendAlpha = FromParsed($2);
            Block().destinationBlend = Block().destinationBlendAlpha = FromParsed($3);
        }
  | BLEND OFF
        {
            Block().sourceBlend = Block().sourceBlendAlpha = Constant(1.0f);
            Block().destinationBlend = Block().destinationBlendAlpha = Constant(0.0f);
        }
  | BLENDOP blend_operation ',' blend_operation
        {
            Block().blendOperation = FromParsed($2);
            Block().blendOperationAlpha = FromParsed($4);
        }
  | BLENDOP blend_operation         { Block().blendOperation = Block().blendOperationAlpha = FromParsed($2); }
  | STENCIL '{' stencil_items '}'
  | OFFSET value ',' value
        {
            Block().offsetFactor = FromParsed($2);
            Block().offsetUnits = FromParsed($4);
        }
  | GPUPROGRAMID NUMBER             { Block().gpuProgramId = ToInt($2); }
  | PROGRAM STRING
        {
            ShaderParseContext& context = GetShaderParseContext();
            context.programSlot = 0;
            for (int32_t i = 1; i < ParserPass::kProgramSlotCount; ++i)
            {
                if (std::strcmp($2, kStageSlotNames[i]) == 0)
                    context.programSlot = i;
            }
            if (context.programSlot == 0)
            {
                AddParseMessage("Shader program had errors", false);
                context.program = nullptr;
            }
            else
            {
                if (context.programs[context.programSlot] != nullptr)
                    AddParseMessage(FormatToString("Shader program of type '%s' already exists", $2).c_str(), false);
                context.program = MIREL_NEW(ParserProgram, kMemShader);
            }
            FreeParseString($2);
            $2 = nullptr;
        }
    '{' subprograms '}'
        {
            ShaderParseContext& context = GetShaderParseContext();
            if (context.program != nullptr)
            {
                DestroyParserProgram(context.programs[context.programSlot]);
                context.programs[context.programSlot] = context.program;
                context.program = nullptr;
            }
        }
    ;

on_off:
    ON                              { $$ = 1; }
  | OFF                             { $$ = 0; }
    ;

switch:
    PROPREF                         { $$ = ParsedReference($1); }
  | ON                              { $$ = ParsedConstant(1.0f); }
  | OFF                             { $$ = ParsedConstant(0.0f); }
    ;

compare_operand:
    COMPARE                         { $$ = ParsedConstant(float($1)); }
  | PROPREF                         { $$ = ParsedReference($1); }
    ;

factor:
    BLENDFACTOR                     { $$ = ParsedConstant(float($1)); }
  | PROPREF                         { $$ = ParsedReference($1); }
    ;

blend_operation:
    BLENDOPERATION                  { $$ = ParsedConstant(float($1)); }
  | PROPREF                         { $$ = ParsedReference($1); }
    ;

stencil_operation:
    STENCILOP                       { $$ = ParsedConstant(float($1)); }
  | PROPREF                         { $$ = ParsedReference($1); }
    ;

value:
    NUMBER                          { $$ = ParsedConstant($1); }
  | PROPREF                         { $$ = ParsedReference($1); }
    ;

colour:
    '(' value ',' value ',' value ',' value ')'
        {
            $$ = NewColor();
            $$->r = FromParsed($2);
            $$->g = FromParsed($4);
            $$->b = FromParsed($6);
            $$->a = FromParsed($8);
        }
  | '(' value ',' value ',' value ')'
        {
            $$ = NewColor();
            $$->r = FromParsed($2);
            $$->g = FromParsed($4);
            $$->b = FromParsed($6);
            $$->a = Constant(1.0f);
        }
  | PROPREF
        {
            $$ = NewColor();
            $$->propertyId = GetPropertyID($1);
            $$->name = TakeString($1);
        }
    ;

bindings:
    binding
  | bindings binding
    ;

binding:
    BIND STRING ',' CHANNEL         { BindValidated(Block().channels, $2, $4); }
    ;

material_items:
    %empty
  | material_items material_item
    ;

material_item:
    AMBIENT colour                  { TakeColor(Block().materialAmbient, $2); }
  | DIFFUSE colour                  { TakeColor(Block().materialDiffuse, $2); }
  | SPECULAR colour                 { TakeColor(Block().materialSpecular, $2); }
  | EMISSION colour                 { TakeColor(Block().materialEmission, $2); }
  | SHININESS value                 { Block().materialShininess = FromParsed($2); }
    ;

fog_items:
    %empty
  | fog_items fog_item
    ;

fog_item:
    COLOR colour                    { TakeColor(Block().fogColor, $2); }
  | MODE FOGMODE                    { Block().fogMode = Constant(float($2)); }
  | DENSITY value                   { Block().fogDensity = FromParsed($2); }
  | RANGE value ',' value
        {
            Block().fogStart = FromParsed($2);
            Block().fogEnd = FromParsed($4);
        }
    ;

stencil_items:
    %empty
  | stencil_items stencil_item
    ;

stencil_item:
    STENCILREF value                { Block().stencilReference = FromParsed($2); }
  | READMASK value                  { Block().stencilReadMask = FromParsed($2); }
  | WRITEMASK value                 { Block().stencilWriteMask = FromParsed($2); }
  | COMP compare_operand            { Block().stencil[ParserRenderState::kStencilBothFaces].comparison = FromParsed($2); }
  | STENCILPASS stencil_operation   { Block().stencil[ParserRenderState::kStencilBothFaces].passOperation = FromParsed($2); }
  | FAIL stencil_operation          { Block().stencil[ParserRenderState::kStencilBothFaces].failOperation = FromParsed($2); }
  | ZFAIL stencil_operation         { Block().stencil[ParserRenderState::kStencilBothFaces].depthFailOperation = FromParsed($2); }
  | COMPFRONT compare_operand       { Block().stencil[ParserRenderState::kStencilFrontFace].comparison = FromParsed($2); }
  | PASSFRONT stencil_operation     { Block().stencil[ParserRenderState::kStencilFrontFace].passOperation = FromParsed($2); }
  | FAILFRONT stencil_operation     { Block().stencil[ParserRenderState::kStencilFrontFace].failOperation = FromParsed($2); }
  | ZFAILFRONT stencil_operation    { Block().stencil[ParserRenderState::kStencilFrontFace].depthFailOperation = FromParsed($2); }
  | COMPBACK compare_operand        { Block().stencil[ParserRenderState::kStencilBackFace].comparison = FromParsed($2); }
  | PASSBACK stencil_operation      { Block().stencil[ParserRenderState::kStencilBackFace].passOperation = FromParsed($2); }
  | FAILBACK stencil_operation      { Block().stencil[ParserRenderState::kStencilBackFace].failOperation = FromParsed($2); }
  | ZFAILBACK stencil_operation     { Block().stencil[ParserRenderState::kStencilBackFace].depthFailOperation = FromParsed($2); }
    ;

texture_stages:
    %empty
  | texture_stages texture_stage
    ;

texture_stage:
    stage_head
  | stage_head '{' stage_items '}'
    ;

stage_head:
    SETTEXTURE PROPREF
        {
            ParserTextureStage stage;
            stage.textureName = GetPropertyID($2);
            FreeParseString($2);
            GetShaderParseContext().stages.push_back(stage);
        }
    ;

stage_items:
    %empty
  | stage_items stage_item
    ;

stage_item:
    CONSTANTCOLOR colour
        {
            ParserTextureStage& stage = Stage();
            stage.constantColor[0] = $2->r;
            stage.constantColor[1] = $2->g;
            stage.constantColor[2] = $2->b;
            stage.constantColor[3] = $2->a;
            stage.constantColorPropertyId = $2->propertyId;
            stage.hasConstantColor = true;
            DestroyColor($2);
        }
  | COMBINE combine                 { Stage().colorCombiner = Stage().alphaCombiner = $2; }
  | COMBINE combine ',' combine
        {
            Stage().colorCombiner = $2;
            Stage().alphaCombiner = $4 | 0x00040004u;
        }
  | MATRIX PROPREF
        {
            if (std::strcmp($2, "mirel_LightmapMatrix") == 0)
                Stage().hasMatrix = true;
            else
                AddParseMessage(FormatToString("Fixed function texture matrix '%s' used; they don't do anything now", $2).c_str(), true);
            FreeParseString($2);
        }
    ;

combine_source_value:
    COMBINESOURCE                   { $$ = $1; }
  | ONE '-' COMBINESOURCE           { $$ = $3 + 8; }
    ;

combine:
    combine_source_value scale_opt  { $$ = Combiner(uint32_t($1), 0, 0, uint32_t($2)); }
  | combine_source_value combine_op combine_source_value scale_opt
                                    { $$ = Combiner(uint32_t($1), $2, uint32_t($3), uint32_t($4)); }
  | combine_source_value '*' combine_source_value scale_opt
                                    { $$ = Combiner(uint32_t($1), 1, uint32_t($3), uint32_t($4)); }
  | combine_source_value '*' combine_source_value '+' combine_source_value scale_opt
                                    { $$ = Combiner(uint32_t($1), 0xA0u | uint32_t($3), uint32_t($5), uint32_t($6)); }
  | combine_source_value '*' combine_source_value '+' '-' combine_source_value scale_opt
        {
            AddParseMessage("Support for SetTexture combiner *+- has been removed", true);
            $$ = Combiner(uint32_t($1), 0xA0u | uint32_t($3), uint32_t($6), uint32_t($7));
        }
  | combine_source_value '*' combine_source_value '-' combine_source_value scale_opt
        {
            AddParseMessage("Support for SetTexture combiner *- has been removed", true);
            $$ = Combiner(uint32_t($1), 0xA0u | uint32_t($3), uint32_t($5), uint32_t($6));
        }
    ;

combine_op:
    '+'                             { $$ = 2; }
  | '+' '-'
        {
            AddParseMessage("Support for SetTexture combiner +- has been removed", true);
            $$ = 2;
        }
  | '-'                             { $$ = 4; }
  | DOT3
        {
            AddParseMessage("Support for SetTexture combiner dot3 has been removed", true);
            $$ = 2;
        }
  | DOT3RGBA
        {
            AddParseMessage("Support for SetTexture combiner dot3rgba has been removed", true);
            $$ = 2;
        }
  | LERP '(' COMBINESOURCE ')'      { $$ = 0x80u | uint32_t($3); }
    ;

scale_opt:
    %empty                          { $$ = 1; }
  | DOUBLE                          { $$ = 2; }
  | QUAD                            { $$ = 4; }
    ;

subprograms:
    %empty
  | subprograms subprogram
    ;

subprogram:
    SUBPROGRAM STRING
        {
            BeginSubProgram($2);
            FreeParseString($2);
            $2 = nullptr;
        }
    '{' subprogram_items '}'        { EndSubProgram(); }
  | SUBPROGRAM '{' { BeginSubProgram(nullptr); } subprogram_items '}' { EndSubProgram(); }
    ;

subprogram_items:
    %empty
  | subprogram_items subprogram_item
    ;

subprogram_item:
    STRING
        {
            ParserSubProgram* sub = GetShaderParseContext().subProgram;
            if (sub != nullptr)
                sub->code.assign($1, $1 + std::strlen($1));
            FreeParseString($1);
        }
  | GPUPROGRAMINDEX NUMBER
        {
            if (ParserSubProgram* sub = GetShaderParseContext().subProgram)
                sub->gpuProgramIndex = ToInt($2);
        }
  | BIND STRING CHANNEL
        {
            if (ParserSubProgram* sub = GetShaderParseContext().subProgram)
                Bind(sub->channels, SourceChannel($2), $3);
            FreeParseString($2);
        }
  | FLOAT NUMBER PROPREF            { AddVectorParam(GetShaderParseContext().subProgram, 0, $2, $3, 1.0f); }
  | VECTOR NUMBER PROPREF           { AddVectorParam(GetShaderParseContext().subProgram, 0, $2, $3, 4.0f); }
  | VECTOR NUMBER PROPREF NUMBER    { AddVectorParam(GetShaderParseContext().subProgram, 0, $2, $3, $4); }
  | SCALARINT NUMBER PROPREF        { AddVectorParam(GetShaderParseContext().subProgram, 1, $2, $3, 1.0f); }
  | VECTORINT NUMBER PROPREF NUMBER { AddVectorParam(GetShaderParseContext().subProgram, 1, $2, $3, $4); }
  | SCALARBOOL NUMBER PROPREF       { AddVectorParam(GetShaderParseContext().subProgram, 2, $2, $3, 1.0f); }
  | VECTORBOOL NUMBER PROPREF NUMBER
                                    { AddVectorParam(GetShaderParseContext().subProgram, 2, $2, $3, $4); }
  | SCALARHALF NUMBER PROPREF       { AddVectorParam(GetShaderParseContext().subProgram, 3, $2, $3, 1.0f); }
  | VECTORHALF NUMBER PROPREF NUMBER
                                    { AddVectorParam(GetShaderParseContext().subProgram, 3, $2, $3, $4); }
  | SCALARSHORT NUMBER PROPREF      { AddVectorParam(GetShaderParseContext().subProgram, 4, $2, $3, 1.0f); }
  | VECTORSHORT NUMBER PROPREF NUMBER
                                    { AddVectorParam(GetShaderParseContext().subProgram, 4, $2, $3, $4); }
  | MATRIX NUMBER PROPREF           { AddMatrixParam(GetShaderParseContext().subProgram, 0, $2, $3, 4.0f); }
  | MATRIX NUMBER PROPREF NUMBER    { AddMatrixParam(GetShaderParseContext().subProgram, 0, $2, $3, $4); }
  | MATRIXHALF NUMBER PROPREF       { AddMatrixParam(GetShaderParseContext().subProgram, 3, $2, $3, 4.0f); }
  | MATRIXHALF NUMBER PROPREF NUMBER
                                    { AddMatrixParam(GetShaderParseContext().subProgram, 3, $2, $3, $4); }
  | SETTEXTURE NUMBER PROPREF DIMENSION NUMBER
                                    { AddTextureParam(GetShaderParseContext().subProgram, ToInt($2), $3, $4, ToInt($5)); }
  | SETTEXTURE NUMBER PROPREF DIMENSION
                                    { AddTextureParam(GetShaderParseContext().subProgram, ToInt($2), $3, $4, ToInt($2)); }
  | SETTEXTURE PROPREF DIMENSION
        {
            ParserSubProgram* sub = GetShaderParseContext().subProgram;
            const int32_t index = sub != nullptr ? int32_t(sub->textureParams.size()) : 0;
            AddTextureParam(sub, index, $2, $3, index);
        }
  | KEYWORDS '{'
        {
            if (ParserSubProgram* sub = GetShaderParseContext().subProgram)
                sub->keywords.Reset();
        }
    keyword_list '}'
  | CONSTBUFFER STRING NUMBER
        {
            if (ParserSubProgram* sub = GetShaderParseContext().subProgram)
            {
                ParserConstantBuffer buffer;
                buffer.name = core::string($2);
                buffer.size = ToInt($3);
                sub->constantBuffers.push_back(std::move(buffer));
            }
            FreeParseString($2);
        }
  | BINDCB STRING NUMBER
        {
            if (ParserSubProgram* sub = GetShaderParseContext().subProgram)
                sub->constantBufferBindings.push_back(ParserBufferBinding{core::string($2), ToInt($3)});
            FreeParseString($2);
        }
  | SETBUFFER NUMBER PROPREF
        {
            if (ParserSubProgram* sub = GetShaderParseContext().subProgram)
                sub->bufferBindings.push_back(ParserBufferBinding{core::string($3), ToInt($2)});
            FreeParseString($3);
        }
    ;

keyword_list:
    %empty
  | keyword_list STRING
        {
            if (ParserSubProgram* sub = GetShaderParseContext().subProgram)
                sub->keywords.Enable(GetOrCreateShaderKeyword($2));
            FreeParseString($2);
        }
    ;

%%

bool Corvan::RunShaderGrammar()
{
    return yyparse() == 0;
}
