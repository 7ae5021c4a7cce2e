// GLSL sources of the renderer. GLSL 330 core, written to stay valid GLSL ES 3.00
// once the version line and precision statements are swapped (no features beyond).
#pragma once

namespace sd::shaders {

// Per-instance attributes shared by the lit and the shadow programs:
// 3-6 model matrix columns, 7 colour, 8 emissive rgb + smoothness,
// 9 texture offset xy + scale zw, 10 flags (unlit, world uv, receives shadows).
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
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vEmissive;
flat out vec4 vFlags;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 wp = m * vec4(aPos, 1.0);
  // Inverse-transpose for scaled objects without a matrix inverse: R*S^-1 = M*S^-2.
  vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vec2 uv = iFlags.y > 0.5 ? wp.xz : aUv;
  vUv = uv * iUv.zw + iUv.xy;
  vWorld = wp.xyz;
  vColor = iColor;
  vEmissive = iEmissive;
  vFlags = iFlags;
  gl_Position = uViewProj * wp;
}
)";

inline const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vEmissive;
flat in vec4 vFlags;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform float uShadowsOn;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform float uShadowBias;    // in depth units
uniform float uNormalOffset;  // in metres
uniform vec3 uSunDir;      // toward the sun
uniform vec3 uSunColor;    // colour * intensity
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec4 uFog;         // start, 1 / (end - start), density, on
out vec4 fragColor;

float shadowAt(vec3 world, vec3 n) {
  if (uShadowsOn < 0.5) return 1.0;
  // Offset along the normal by about a texel: no acne on slopes, little peter-panning.
  vec4 lp = uLightViewProj * vec4(world + n * uNormalOffset, 1.0);
  vec3 p = lp.xyz / lp.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // One filtered comparison (a bilinear 2x2 of the map): a soft edge about a texel
  // wide. More taps cost too much on a software rasteriser.
  float lit = texture(uShadowMap, vec3(p.xy, p.z - uShadowBias));
  // Fade out toward the border of the shadowed area.
  vec2 e = min(p.xy, 1.0 - p.xy);
  float fade = clamp(min(e.x, e.y) * 12.0, 0.0, 1.0);
  return mix(1.0, lit, fade);
}

void main() {
  vec4 tex = texture(uTex, vUv);
  vec3 albedo = tex.rgb * vColor.rgb;
  float alpha = tex.a * vColor.a;
  if (vFlags.x > 0.5) {
    fragColor = vec4(albedo + vEmissive.rgb, alpha);
    return;
  }
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, uSunDir), 0.0);
  float vis = vFlags.z > 0.5 ? shadowAt(vWorld, n) : 1.0;
  vis = 1.0 - uShadowStrength * (1.0 - vis);
  vec3 hemi = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
  vec3 c = albedo * (hemi + uSunColor * (ndl * vis)) + vEmissive.rgb;
  vec3 toEye = uCamPos - vWorld;
  float d = length(toEye);
  float smoothness = vEmissive.a;
  // Highlights only where the material has any (per object, so the branch is coherent).
  if (smoothness > 0.2) {
    vec3 v = toEye / d;
    vec3 h = normalize(v + uSunDir);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 128.0, smoothness)) * smoothness * 0.6 * ndl * vis;
    // A little sky reflection at grazing angles brightens glossy paint.
    float g = 1.0 - max(dot(n, v), 0.0);
    g *= g;
    c += uSunColor * spec + uAmbSky * (g * g * smoothness * 0.25);
  }
  if (uFog.w > 0.5) {
    float f = uFog.z > 0.0 ? 1.0 - exp(-(d * uFog.z) * (d * uFog.z)) : clamp((d - uFog.x) * uFog.y, 0.0, 1.0);
    c = mix(c, uFogColor, f);
  }
  fragColor = vec4(c, alpha);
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

// A full-screen triangle. The view ray is linear across the screen, so the
// vertices compute it and the rasteriser interpolates it.
inline const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline const char* kSkyFragment = R"(#version 330 core
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vRay);
  vec3 c = d.y >= 0.0 ? mix(uHorizon, uTop, sqrt(d.y)) : mix(uHorizon, uBottom, sqrt(-d.y));
  float s = max(dot(d, uSunDir), 0.0);
  float s8 = s * s;
  s8 *= s8;
  s8 *= s8;
  float halo = s8 * s8 * s8;  // s^24
  c += uSunColor * (smoothstep(0.9994, 0.9997, s) * 1.5 + halo * 0.18);
  fragColor = vec4(c, 1.0);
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
out vec3 vWorld;
out vec3 vNormal;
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
  vWorld = wp.xyz;
  gl_Position = uViewProj * wp;
}
)";

inline const char* kWaterFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
uniform vec3 uShallow;
uniform vec3 uDeep;
uniform float uAlpha;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
uniform vec4 uFog;
uniform sampler2D uTex;
uniform float uTime;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uCamPos - vWorld);
  float facing = max(dot(n, v), 0.0);
  float fresnel = (1.0 - facing) * (1.0 - facing);
  fresnel *= fresnel;
  vec3 c = mix(uDeep, uShallow, facing * 0.8);
  float ripple = texture(uTex, vWorld.xz * 0.04 + vec2(uTime * 0.01, uTime * 0.013)).r;
  c *= 0.9 + 0.2 * ripple;
  c = mix(c, mix(uSkyHorizon, uSkyTop, 0.35), fresnel * 0.7);
  vec3 h = normalize(v + uSunDir);
  c += uSunColor * pow(max(dot(n, h), 0.0), 180.0) * 1.2;
  if (uFog.w > 0.5) {
    float d = length(vWorld - uCamPos);
    float f = uFog.z > 0.0 ? 1.0 - exp(-(d * uFog.z) * (d * uFog.z)) : clamp((d - uFog.x) * uFog.y, 0.0, 1.0);
    c = mix(c, uFogColor, f);
  }
  fragColor = vec4(c, clamp(uAlpha + fresnel * 0.5, 0.0, 1.0));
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
  float r = length(vUv) * 2.0;
  float a = (1.0 - smoothstep(0.55, 1.0, r)) * vColor.a;
  if (a <= 0.003) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

}  // namespace sd::shaders
