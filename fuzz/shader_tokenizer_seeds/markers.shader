@f "include.h" 3
int a = 019;
@f "main.shader" 12
/* block */ "unterminated
_x ++ -- <<= >>= != ==
