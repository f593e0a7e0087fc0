float4 main(float2 uv : TEXCOORD) {
	float x = 1.5e3f + 0x1Fu; // c
	return float4(x, 0.0, 1., 07);
}
