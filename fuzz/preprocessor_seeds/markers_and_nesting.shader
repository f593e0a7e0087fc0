@f "other.inc" 40
int a;
#define S "text with lib and S"
S "S" @f "x" 1
#if 1
#if 1
#if 1
#if 1
#if 1
#if 1
#if 1
#if 1
#endif
