#if _IS_ARRAY_NODE_DEFINED("vertex_input", "position") || OTHER(1, 2, 3)
#if (1 + 2) * 3 == 9
#if 7 / 2.0 > 3 && !0.0 && -1 < 0
x
#endif
#endif
#endif
#if 1u
