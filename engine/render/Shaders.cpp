// GLSL ES 3.00 sources of the renderer's programs.
#include "engine/render/Shaders.h"

namespace eng::shaders {

// Fog shared by the programs: params = (start, end, density, mode) with mode
// 0 off, 1 linear, 2 exponential squared. Returns the share of the surface
// colour that remains.
#define TV_FOG_GLSL                                                        \
    "float fogKeep(float d, vec4 p) {\n"                                   \
    "  if (p.w < 0.5) return 1.0;\n"                                       \
    "  if (p.w < 1.5) return clamp((p.y - d) / (p.y - p.x), 0.0, 1.0);\n"  \
    "  float f = p.z * d; return clamp(exp(-f * f), 0.0, 1.0);\n"          \
    "}\n"

// A matrix attribute takes one location per column, so iModel fills 4 to 7 and iNormalMat 8 to 10;
// iColor and iEmission must stay at 11 and 12, and the vertex setup has to use the same numbers.
// The world position is computed once and feeds the fog distance, the shadow lookup and the clip
// position. vNormal leaves here at whatever length iNormalMat gives it, and the fragment shader
// normalizes it. vTint and vEmission are flat because they are constant over an instance.
const char* const kMeshVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
// Per instance: where the mesh is drawn (meshes that share a mesh and a
// material are drawn in one call).
layout(location = 4) in mat4 iModel;
layout(location = 8) in mat3 iNormalMat;
layout(location = 11) in vec4 iColor;     // the material's colour
layout(location = 12) in vec4 iEmission;  // its emission, and its dither opacity in w
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vLightPos;
flat out vec4 vTint;
flat out vec4 vEmission;
void main() {
  vTint = iColor;
  vEmission = iEmission;
  vec4 w = iModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vLightPos = uLightViewProj * w;
  vNormal = iNormalMat * aNormal;
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * w;
}
)";

// The lit path discards a pixel when its opacity is at or below the bayer4 threshold: at 0.5 the
// cells 8 to 15 drop out, half of each 4 x 4 block, with no blending or sorting. The shadow bias
// grows from 0.0008 facing the light to 0.0028 at grazing angles, against self-shadowing. With two
// of four taps lit and strength 0.6, sunLight gives 1 - 0.6 * 0.5 = 0.7; points outside the map
// count as lit. Ambient and emission ignore the shadow. Fog comes last, in every mode, and changes
// the colour but not the alpha.
const char* const kMeshFS = "#version 300 es\nprecision highp float;\n" TV_FOG_GLSL R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vLightPos;
uniform int uMode;          // 0 lit, 1 unlit, 2 fresnel ghost
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uShadow;       // (on, strength, texel size)
flat in vec4 vTint;         // the material's colour
flat in vec4 vEmission;     // its emission; w: dither fade of opaque surfaces
uniform sampler2D uTex;
uniform vec4 uRim;
uniform float uAlpha;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uCamPos;
uniform vec4 uFogColor;
uniform vec4 uFogParams;
out vec4 oColor;

float bayer4(vec2 p) {
  ivec2 i = ivec2(mod(p, 4.0));
  const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  return (m[i.x + i.y * 4] + 0.5) / 16.0;
}

// Share of the direct light that reaches the surface: 4 filtered taps.
float sunLight(float ndl) {
  if (uShadow.x < 0.5) return 1.0;
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0008 + 0.002 * (1.0 - ndl);
  float t = uShadow.z;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-t, -t), p.z - bias)) +
            texture(uShadowMap, vec3(p.xy + vec2(t, -t), p.z - bias)) +
            texture(uShadowMap, vec3(p.xy + vec2(-t, t), p.z - bias)) +
            texture(uShadowMap, vec3(p.xy + vec2(t, t), p.z - bias));
  return 1.0 - uShadow.y * (1.0 - s * 0.25);
}

void main() {
  vec4 base = vTint * vColor * texture(uTex, vUV);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toCam = uCamPos - vWorld;
  float dist = length(toCam);
  vec3 v = toCam / max(dist, 1e-4);
  vec3 rgb;
  float a;
  if (uMode == 2) {
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 2.0);
    rgb = base.rgb * 0.35 + uRim.rgb * (0.35 + 1.4 * rim);
    a = uAlpha * clamp(0.3 + rim, 0.0, 1.0);
  } else if (uMode == 1) {
    rgb = base.rgb;
    a = base.a;
  } else {
    if (vEmission.w < 0.999 && vEmission.w <= bayer4(gl_FragCoord.xy)) discard;
    vec3 l = -uLightDir;
    float ndl = max(dot(n, l), 0.0);
    vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    float specular = pow(max(dot(n, normalize(l + v)), 0.0), 40.0) * 0.18 * step(0.0, ndl);
    float sun = sunLight(ndl);
    rgb = base.rgb * (amb + uLightColor * ndl * sun) + uLightColor * specular * sun + vEmission.rgb;
    a = base.a;
  }
  rgb = mix(uFogColor.rgb, rgb, fogKeep(dist, uFogParams));
  oColor = vec4(rgb, a);
}
)";

// Depth only, from the light.
const char* const kDepthVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (iModel * vec4(aPos, 1.0)); }
)";

// The body is empty because the pass needs no colour: the depth comes from gl_Position. The shader
// still has to exist, since an ES 3.00 program does not link without a fragment stage.
const char* const kDepthFS = R"(#version 300 es
precision mediump float;
void main() {}
)";

// A full-screen triangle; the fragment's view ray picks the gradient colour.
const char* const kSkyVS = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFS = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
out vec4 oColor;
void main() {
  vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(p.xyz / p.w - uCamPos);
  float t = dir.y;
  vec3 c = t >= 0.0 ? mix(uHorizon.rgb, uTop.rgb, pow(clamp(t, 0.0, 1.0), 0.6))
                    : mix(uHorizon.rgb, uBottom.rgb, pow(clamp(-t, 0.0, 1.0), 0.5));
  oColor = vec4(c, 1.0);
}
)";

// vLocal is taken before uModel, so the fade in the fragment shader follows the mesh's own x and z
// and stretches with the object's scale. The mesh has to lie in its xz plane and reach radius 1,
// where the shadow fades to nothing; a smaller one would show a hard edge.
const char* const kBlobVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec2 vLocal;
out vec3 vWorld;
void main() {
  vLocal = aPos.xz;
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  gl_Position = uViewProj * w;
}
)";

// The shadow holds uStrength up to radius 0.35 and falls to 0 at radius 1; halfway, at 0.675, a
// strength of 0.5 gives 0.25. Fog scales the alpha instead of mixing in the fog colour, so a
// distant shadow disappears rather than turning into a fog-coloured patch. Alphas below 0.004,
// about one step of an 8-bit channel, are discarded.
const char* const kBlobFS = "#version 300 es\nprecision highp float;\n" TV_FOG_GLSL R"(
in vec2 vLocal;
in vec3 vWorld;
uniform float uStrength;
uniform vec3 uCamPos;
uniform vec4 uFogParams;
out vec4 oColor;
void main() {
  float r = length(vLocal);
  float a = uStrength * (1.0 - smoothstep(0.35, 1.0, r));
  a *= fogKeep(length(uCamPos - vWorld), uFogParams);
  if (a < 0.004) discard;
  oColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// There is no model matrix: aPos is already in world space, so the corners must be turned towards
// the camera before they are uploaded. That lets boards with different places and sizes share one
// vertex buffer and one draw.
const char* const kBoardVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUV = aUV;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The round shape comes from the UVs and no texture is read: 0..1 is mapped to -1..1, so the edge
// midpoints lie at radius 1 and the corners, at about 1.41, are discarded. Fog acts twice, on the
// colour and on the alpha: with keep = 0.5 the colour is halfway to the fog and the board half as
// opaque. The discard tests the alpha before fog.
const char* const kBoardFS = "#version 300 es\nprecision highp float;\n" TV_FOG_GLSL R"(
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uCamPos;
uniform vec4 uFogColor;
uniform vec4 uFogParams;
out vec4 oColor;
void main() {
  float r = length(vUV * 2.0 - 1.0);
  float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
  if (a < 0.004) discard;
  float keep = fogKeep(length(uCamPos - vWorld), uFogParams);
  oColor = vec4(mix(uFogColor.rgb, vColor.rgb, keep), a * keep);
}
)";

// 2D layer: canvas units (1080 x 1920, y down) to the view.
const char* const kUiVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos.x / 540.0 - 1.0, 1.0 - aPos.y / 960.0, 0.0, 1.0);
}
)";

// In glyph mode the red channel is the coverage and scales only the vertex alpha, so a coverage of
// 0.25 under an alpha of 0.8 gives 0.2 while the text colour stays unchanged. In image mode the
// whole texel is multiplied by the vertex colour, so a white texture yields a plain fill.
const char* const kUiFS = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uMode;  // 0 image, 1 glyph coverage
out vec4 oColor;
void main() {
  vec4 t = texture(uTex, vUV);
  oColor = uMode == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

#undef TV_FOG_GLSL
}  // namespace eng::shaders
