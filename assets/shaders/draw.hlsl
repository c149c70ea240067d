cbuffer constants : register(b0) { float4x4 projection; };
struct vs_in { float2 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
struct ps_in { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
ps_in vs(vs_in i) {
  ps_in o;
  o.pos = mul(projection, float4(i.pos, 0.0, 1.0));
  o.uv = i.uv;
  o.col = i.col;
  return o;
}
Texture2D tex : register(t0);
SamplerState smp : register(s0);
float4 ps(ps_in i) : SV_Target { return i.col * tex.Sample(smp, i.uv); }
