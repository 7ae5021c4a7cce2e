// GLSL sources of the renderer. GLSL 330 core, written to stay valid GLSL ES 3.00
// once the version line and precision statements are swapped (no features beyond).
#pragma once

#include <initializer_list>
#include <string>

namespace sd::shaders {

// `source` with a #define line for each name put right after its version line.
inline std::string withDefines(const char* source, std::initializer_list<const char*> defines) {
  std::string s(source);
  size_t eol = s.find('\n');
  std::string lines;
  for (const char* d : defines) lines += std::string("#define ") + d + "\n";
  s.insert(eol == std::string::npos ? s.size() : eol + 1, lines);
  return s;
}

// Per-instance attributes shared by the lit and the shadow programs:
// 3-6 model matrix columns, 7 colour, 8 emissive rgb + smoothness,
// 9 texture offset xy + scale zw, 10 flags (unlit, world uv, receives shadows).
//
// The lit program comes in variants chosen by #defines put after the version line
// (see withDefines): UNLIT (colour only), SPECULAR (sun highlight and sky sheen for
// glossy materials), UNTEXTURED (no texture sample: plain white ones), UNSHADOWED
// (no shadow-map sample: where no shadow can fall this frame), FOG_EXP2
// (exponential squared fog instead of linear). A
// software rasteriser runs both sides of every per-pixel branch, so each variant
// computes only what its surfaces show.
//
// The sun's view is an orthographic projection, so the shadow-map position is an
// affine function of the world position: the vertex shader computes it (normal
// offset and depth bias included) and the interpolation is exact. Diffuse and
// ambient light are per vertex (exact on the flat faces most of the world is made
// of); the shadow, the texture and the fog are per pixel. Fog goes by the distance
// along the view axis: the vertex stage passes it on ready scaled (one value,
// interpolated like the others), the fragment stage only clamps it.
inline const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;
layout(location = 9) in vec4 iUv;
layout(location = 10) in vec4 iFlags;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;   // world to shadow-map texture space, depth bias included
uniform float uNormalOffset;  // metres
uniform float uShadowAmount;  // strength, 0 when there is no shadow map this frame
uniform vec3 uSunDir;         // toward the sun
uniform vec3 uFog;            // as in the fragment stage
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vEmissive;
#ifndef UNLIT
out vec2 vLight;  // sun n.l, hemisphere blend (0 ground .. 1 sky)
#ifndef UNSHADOWED
out vec3 vShadow;
flat out float vShadowAmount;
#endif
#endif
#ifdef SPECULAR
out vec3 vWorld;
out vec3 vNormal;
#endif
#ifndef UNLIT
out float vFog;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 wp = m * vec4(aPos, 1.0);
  vec2 uv = iFlags.y > 0.5 ? wp.xz : aUv;
  vUv = uv * iUv.zw + iUv.xy;
  vColor = iColor;
  vEmissive = iEmissive;
#ifndef UNLIT
  // Inverse-transpose for scaled objects without a matrix inverse: R*S^-1 = M*S^-2.
  vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
  vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
  vLight = vec2(max(dot(n, uSunDir), 0.0), n.y * 0.5 + 0.5);
#ifndef UNSHADOWED
  // Offset along the normal by about a texel: no acne on slopes, little peter-panning.
  vShadow = (uShadowMatrix * vec4(wp.xyz + n * uNormalOffset, 1.0)).xyz;
  vShadowAmount = iFlags.z > 0.5 ? uShadowAmount : 0.0;
#endif
#endif
#ifdef SPECULAR
  vWorld = wp.xyz;
  vNormal = n;
#endif
  gl_Position = uViewProj * wp;
#ifndef UNLIT
  // Linear in the distance along the view axis (the clip w), so interpolated
  // exactly; the fragment stage clamps it (or squares it for FOG_EXP2).
#ifdef FOG_EXP2
  vFog = gl_Position.w * uFog.x;
#else
  vFog = gl_Position.w * uFog.x + uFog.y;
#endif
#endif
}
)";

inline const char* kLitFragment = R"(#version 330 core
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vEmissive;
#ifndef UNLIT
in float vFog;
in vec2 vLight;
#ifndef UNSHADOWED
in vec3 vShadow;
flat in float vShadowAmount;
#endif
#endif
#ifdef SPECULAR
in vec3 vWorld;
in vec3 vNormal;
#endif
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSunDir;      // toward the sun
uniform vec3 uSunColor;    // colour * intensity
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uAmbRise;     // sky minus ground ambient
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFog;         // linear: scale, offset, on (f = clamp(d * x + y, 0, z)); exp2: density, 0, on
out vec4 fragColor;

void main() {
#ifdef UNTEXTURED
  vec4 tex = vec4(1.0);
#else
  vec4 tex = texture(uTex, vUv);
#endif
  vec3 albedo = tex.rgb * vColor.rgb;
  float alpha = tex.a * vColor.a;
#ifdef UNLIT
  fragColor = vec4(albedo + vEmissive.rgb, alpha);
#else
  // One filtered comparison (a bilinear 2x2 of the map): a soft edge about a texel
  // wide. Outside the map and toward its border the shadow fades out.
#ifdef UNSHADOWED
  float vis = 1.0;
#else
  float lit = texture(uShadowMap, vShadow);
  vec2 e = min(vShadow.xy, 1.0 - vShadow.xy);
  float fade = clamp(min(e.x, e.y) * 12.0, 0.0, 1.0) * vShadowAmount;
  float vis = 1.0 - fade * (1.0 - lit);
#endif
  vec3 hemi = uAmbGround + uAmbRise * vLight.y;
#ifdef SPECULAR
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, uSunDir), 0.0);
#else
  float ndl = vLight.x;
#endif
  vec3 c = albedo * (hemi + uSunColor * (ndl * vis)) + vEmissive.rgb;
#ifdef SPECULAR
  float smoothness = vEmissive.a;
  vec3 v = normalize(uCamPos - vWorld);
  vec3 h = normalize(v + uSunDir);
  // (n.h)^e as (1 - (1 - n.h) e / 4)^4: the same peak and width, four multiplies
  // instead of a power function.
  float p = max(1.0 - (1.0 - max(dot(n, h), 0.0)) * (2.0 + 30.0 * smoothness), 0.0);
  p *= p;
  float spec = p * p * smoothness * 0.6 * ndl * vis;
  // A little sky reflection at grazing angles brightens glossy paint.
  float g = 1.0 - max(dot(n, v), 0.0);
  g *= g;
  c += uSunColor * spec + uAmbSky * (g * g * smoothness * 0.25);
#endif
#ifdef FOG_EXP2
  float f = (1.0 - exp(-vFog * vFog)) * uFog.z;
#else
  float f = clamp(vFog, 0.0, 1.0) * uFog.z;  // z is 0 or 1; a clamp to [0, 1] is the cheaper code
#endif
  // Written out rather than mix(): the rasteriser's code for it is longer.
  fragColor = vec4(c + (uFogColor - c) * f, alpha);
#endif
}
)";

inline const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

inline const char* kShadowFragment = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The sky: a dome of unit directions around the camera, rings packed toward the
// horizon where the gradient is steepest. The vertices compute the gradient and
// the rasteriser interpolates it, so a sky pixel costs next to nothing; the sun's
// disc and glow, which need every pixel, are a separate quad (kSunFragment)
// around the sun. Both sit on the far plane (z = w) behind everything drawn.
inline const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec3 aDir;
uniform mat4 uViewRotProj;  // projection * the view's rotation (no translation)
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
out vec3 vColor;
void main() {
  float y = aDir.y;
  vColor = y >= 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uBottom, sqrt(-y));
  gl_Position = (uViewRotProj * vec4(aDir, 1.0)).xyww;
}
)";

inline const char* kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// The quad around the sun (directions, as the dome's), added onto the sky.
inline const char* kSunVertex = R"(#version 330 core
layout(location = 0) in vec3 aDir;
uniform mat4 uViewRotProj;
out vec3 vDir;
void main() {
  vDir = aDir;
  gl_Position = (uViewRotProj * vec4(aDir, 1.0)).xyww;
}
)";

inline const char* kSunFragment = R"(#version 330 core
in vec3 vDir;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  float s = max(dot(normalize(vDir), uSunDir), 0.0);
  float s8 = s * s;
  s8 *= s8;
  s8 *= s8;
  float halo = s8 * s8 * s8;  // s^24
  fragColor = vec4(uSunColor * (smoothstep(0.9994, 0.9997, s) * 1.5 + halo * 0.18), 1.0);
}
)";

// The water grid: unit plane scaled by uSize, waves as in WaterSurface::waveOffset.
inline const char* kWaterVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec2 uSize;
uniform vec3 uWave;  // height, k, omega
uniform float uTime;
uniform vec3 uCamPos;
uniform vec3 uFog;
out vec3 vView;   // from the surface to the eye
out vec3 vNormal;
out float vFog;   // linear fog by the distance along the view axis, before its clamp
void main() {
  vec2 p = aPos.xz * uSize;
  float k = uWave.y, w = uWave.z, t = uTime;
  float a1 = k * (0.8 * p.x + 0.6 * p.y) + w * t;
  float a2 = 1.7 * k * (-0.4 * p.x + 0.9 * p.y) + 1.3 * w * t;
  float hgt = uWave.x * (0.6 * sin(a1) + 0.4 * sin(a2));
  float dx = uWave.x * (0.6 * cos(a1) * k * 0.8 + 0.4 * cos(a2) * 1.7 * k * -0.4);
  float dz = uWave.x * (0.6 * cos(a1) * k * 0.6 + 0.4 * cos(a2) * 1.7 * k * 0.9);
  vec4 wp = uModel * vec4(p.x, hgt, p.y, 1.0);
  vNormal = normalize(mat3(uModel) * vec3(-dx, 1.0, -dz));
  vView = uCamPos - wp.xyz;
  gl_Position = uViewProj * wp;
  vFog = gl_Position.w * uFog.x + uFog.y;
}
)";

// Every term is written out so that nothing computed from uniforms alone is left
// for each pixel: the colours' differences come in ready-made.
inline const char* kWaterFragment = R"(#version 330 core
in vec3 vView;
in vec3 vNormal;
in float vFog;
uniform vec3 uDeep;
uniform vec3 uRise;      // (shallow - deep) * 0.8: the colour toward a surface seen face on
uniform float uAlpha;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyTint;  // the sky colour the surface reflects
uniform vec3 uFogColor;
uniform vec3 uFog;      // as in the lit program (linear, by the distance along the view axis)
// When the water is drawn before the sky, over a view cleared to a colour no
// brighter than the sky below the horizon in any channel: the horizon's colour
// above that clear colour, and the dome's bottom minus its horizon colour. Both
// zero when the sky under the water is drawn first.
uniform vec3 uSkyLift;
uniform vec3 uSkyDrop;
out vec4 fragColor;
void main() {
  // Waves are low: the interpolated normal is close enough to unit length.
  vec3 n = vNormal;
  float inv = inversesqrt(dot(vView, vView));
  float facing = max(dot(n, vView) * inv, 0.0);
  float fresnel = (1.0 - facing) * (1.0 - facing);
  fresnel *= fresnel;
  vec3 c = uDeep + uRise * facing;
  c += (uSkyTint - c) * (fresnel * 0.7);
#ifdef GLINT
  vec3 v = vView * inv;
  // The sun's glint: (n.h)^180 by squaring (128 + 32 + 16 + 4). Left out of views
  // it cannot show in (the sun behind the camera).
  float s = max(dot(n, normalize(v + uSunDir)), 0.0);
  float s4 = s * s;
  s4 *= s4;
  float s16 = s4 * s4;
  s16 *= s16;
  float s32 = s16 * s16;
  float s128 = s32 * s32;
  s128 *= s128;
  c += uSunColor * (s128 * s32 * s16 * s4 * 1.2);
#endif
  float f = clamp(vFog, 0.0, 1.0) * uFog.z;  // z is 0 or 1; a clamp to [0, 1] is the cheaper code
  float a = min(uAlpha + fresnel * 0.5, 1.0);
  // What shows through where nothing stands under the water is the sky below the
  // horizon, horizon + drop * sqrt(depression) as the dome shades it. Drawn
  // before the sky, the water finds the clear colour there instead, so it adds
  // the difference (never negative), weighted to come out right once blended
  // (a >= 1/2 then).
  float down = max(vView.y * inv, 0.0);
  c += (uFogColor - c) * f;
  fragColor = vec4(c + (uSkyLift + uSkyDrop * sqrt(down)) * ((1.0 - a) / a), a);
}
)";

// Camera-facing quads; per instance: centre + size, colour.
inline const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec3 p = iPosSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * iPosSize.w;
  vUv = aCorner;
  vColor = iColor;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

inline const char* kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  // A round soft spot; its square corners blend to nothing (no discard: blending
  // is on and depth writes are off, and a kill costs more than it saves).
  float t = clamp((dot(vUv, vUv) * 4.0 - 0.3025) * (1.0 / 0.6975), 0.0, 1.0);
  fragColor = vec4(vColor.rgb, (1.0 - t * t * (3.0 - 2.0 * t)) * vColor.a);
}
)";

}  // namespace sd::shaders
