struct Light { float3 dir; float power; };
struct Pair { int a; uint b; } pair, other;
const float scale = 2.0;
float weights[] = {0.25, 0.5, 0.25};
int counts[3];
float4 shade(Light light, float3 normal, const float);
float4 shade(Light light, float3 normal, const float bias) {
    float d = dot(light.dir, normal) * light.power;
    return float4(d, d, d, 1.0);
}
void main() { Light l; float4 c = shade(l, float3(0.0, 1.0, 0.0), 0.1); }
