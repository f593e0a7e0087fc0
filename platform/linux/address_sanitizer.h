// Whether this build runs under AddressSanitizer: GLOOMKIN_ADDRESS_SANITIZER is defined when
// it does. gcc defines __SANITIZE_ADDRESS__; clang (before 15) only answers its feature test.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define GLOOMKIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLOOMKIN_ADDRESS_SANITIZER 1
#endif
#endif
