void main() {
    int a = 1; int b = 2; uint c = 4u; float f = 0.5;
    float2 v = float2(1.0, 2.0); float3x3 m;
    float3 w = float3(v, f) * m;
    a = b = a - b - 1;
    a = (a << 2) >> 1 & 7 | b ^ ~a % 3;
    c <<= 1u; c >>= 1u; c &= 3u; c |= 1u; c ^= 2u; a %= 2; f /= 2.0; f -= 1; f += a;
    bool t = a < b && b <= a || a != b && a == b;
    f = t ? f : a;
    f = -v[1] + +a + v.x;
    a++; a--; ++a; --a;
}
