// SPDX-License-Identifier: GPL-2.0-or-later
// core: an AVX2 copy of a hot loop beside the baseline x86-64 one, chosen
// when the tool loads. Baseline x86-64 has no vector 32-bit multiply, which
// the fade and the YUV conversion need to vectorize.
#pragma once

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORTIGA_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VORTIGA_UNDER_TSAN 1
#endif

#if defined(VORTIGA_UNDER_TSAN) || !defined(__x86_64__)
// The load-time choice runs before ThreadSanitizer's runtime is up, and crashes it.
#define VORTIGA_AVX2_CLONES
#else
#define VORTIGA_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
