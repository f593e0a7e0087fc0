#define SCALE 2 * 3
#if SCALE > 5 && defined(SCALE)
float x = SCALE * _PI;
#elif _TARGET == _TARGET_GLSL21
float y = 1.0;
#else
int z = 0;
#endif
