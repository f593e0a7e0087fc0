S before;
struct S { int x; };
void main() { float s = "text"; Texture2D t; # int _bad; }
