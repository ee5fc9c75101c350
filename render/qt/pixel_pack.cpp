#include "render/qt/pixel_pack.h"

#include <QtEndian>

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CORVANE_PACK_SSSE3 1
#endif

namespace corvane {

namespace {

// A pixel 0xffRRGGBB as the bytes R, G, B in the low three bytes of a little-endian word.
uint32_t Rgb(const uchar *pixel)
{
    const uint32_t value = qFromUnaligned<uint32_t>(pixel);
    return ((value >> 16) & 0xff) | (value & 0xff00) | ((value & 0xff) << 16);
}

// From `x` on, four pixels at a time as three words, all four read before any is written, then
// one at a time.
void PackRest(const uchar *from, uchar *to, int x, int width)
{
    for (; x + 4 <= width; x += 4, from += 16, to += 12) {
        const uint32_t p0 = Rgb(from), p1 = Rgb(from + 4), p2 = Rgb(from + 8), p3 = Rgb(from + 12);
        qToLittleEndian<uint32_t>(p0 | p1 << 24, to);
        qToLittleEndian<uint32_t>(p1 >> 8 | p2 << 16, to + 4);
        qToLittleEndian<uint32_t>(p2 >> 16 | p3 << 8, to + 8);
    }
    for (; x < width; ++x, from += 4, to += 3) {
        const uint32_t pixel = Rgb(from);
        to[0] = static_cast<uchar>(pixel);
        to[1] = static_cast<uchar>(pixel >> 8);
        to[2] = static_cast<uchar>(pixel >> 16);
    }
}

#if defined(CORVANE_PACK_SSSE3)
// Sixteen pixels at a time: each four to twelve bytes by one byte shuffle, the four pieces then
// joined into three 16-byte stores, all sixty-four bytes read before any is written.
__attribute__((target("ssse3"))) void PackRowSsse3(const uchar *from, uchar *to, int width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= width; x += 16, from += 64, to += 48) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), order);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16)), order);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 32)), order);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 48)), order);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    PackRest(from, to, x, width);
}

const bool HasSsse3 = __builtin_cpu_supports("ssse3");
#endif

} // namespace

void PackRowToRgb24(const uchar *from, uchar *to, int width)
{
#if defined(CORVANE_PACK_SSSE3)
    if (HasSsse3) {
        PackRowSsse3(from, to, width);
        return;
    }
#endif
    PackRest(from, to, 0, width);
}

} // namespace corvane
