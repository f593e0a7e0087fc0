struct Light { float3 dir; float power; };
const float k = 2.0;
float shade(Light l, float3 n) { return max(dot(l.dir, n), 0.0) * l.power; }
float twice(float a[2]) { return a[0] + a[1]; }
void main()
{
	Light l;
	l.dir = normalize(float3(1, 2, 3));
	l.power = k;
	float a[] = {1.0, 2.0};
	int i = 3;
	uint u = 4294967295u;
	float4 c = sampleTexture(texture.diffuse, input.position.xy) * constants.tint;
	if (i > 0) { c.xyz = c.zyx * shade(l, c.xyz) + twice(a) + i + u; }
	output.color = c;
	output.position = input.position * constants.world;
}
