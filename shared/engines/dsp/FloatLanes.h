#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QEL_FX_FLOAT_LANES_SSE2 1
#endif

namespace qel::fx
{
#if ! QEL_FX_FLOAT_LANES_SSE2
/** An operation of the plain lanes below, one lane after the other. */
template <typename Lanes, typename Op>
Lanes laneByLane (Lanes a, Lanes b, Op op) noexcept
{
    Lanes r;
    for (std::size_t i = 0; i < r.v.size(); ++i)
        r.v[i] = op (a.v[i], b.v[i]);
    return r;
}
#endif

/** Four floats worked side by side: SSE2 (the x86-64 baseline) where the compiler offers it, plain loops elsewhere.
    Only the operations the vector loops of the engines need, each lane rounded exactly as the scalar operation, so
    that a loop written with it gives the same values as one written with floats. */
struct FloatLanes
{
    static constexpr int size = 4;

#if QEL_FX_FLOAT_LANES_SSE2
    __m128 v;

    static FloatLanes load (const float* p) noexcept
    {
        return {_mm_loadu_ps (p)};
    }
    static FloatLanes broadcast (float x) noexcept
    {
        return {_mm_set1_ps (x)};
    }
    /** Four values gathered one by one, lane 0 first; put together in registers, not through memory. */
    static FloatLanes of (float a, float b, float c, float d) noexcept
    {
        return {_mm_setr_ps (a, b, c, d)};
    }
    void store (float* p) const noexcept
    {
        _mm_storeu_ps (p, v);
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_add_ps (a.v, b.v)};
    }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_sub_ps (a.v, b.v)};
    }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_mul_ps (a.v, b.v)};
    }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_div_ps (a.v, b.v)};
    }
    friend FloatLanes min (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_min_ps (a.v, b.v)};
    }
    friend FloatLanes max (FloatLanes a, FloatLanes b) noexcept
    {
        return {_mm_max_ps (a.v, b.v)};
    }
    friend FloatLanes abs (FloatLanes a) noexcept
    {
        return {_mm_andnot_ps (_mm_set1_ps (-0.0f), a.v)};
    }

    /** The four lanes added, as (0 + 1) + (2 + 3). */
    [[nodiscard]] float sum() const noexcept
    {
        const __m128 pairs = _mm_add_ps (v, _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1))); // 0+1, ., 2+3, .
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_movehl_ps (pairs, pairs)));
    }

    /** Rows become columns: lane i of row j trades places with lane j of row i. */
    friend void transpose (FloatLanes& a, FloatLanes& b, FloatLanes& c, FloatLanes& d) noexcept
    {
        _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
    }

    /** a where a < limit, else b. */
    friend FloatLanes whereBelow (FloatLanes x, FloatLanes limit, FloatLanes a, FloatLanes b) noexcept
    {
        const __m128 mask = _mm_cmplt_ps (x.v, limit.v);
        return {_mm_or_ps (_mm_and_ps (mask, a.v), _mm_andnot_ps (mask, b.v))};
    }
};

/** Four 32-bit integers side by side, for the bit work of exponent and mantissa (the integer view of FloatLanes). */
struct IntLanes
{
    __m128i v;

    static IntLanes broadcast (std::int32_t x) noexcept { return {_mm_set1_epi32 (x)}; }
    static IntLanes bitsOf (FloatLanes x) noexcept { return {_mm_castps_si128 (x.v)}; }
    [[nodiscard]] FloatLanes asFloat() const noexcept { return {_mm_castsi128_ps (v)}; }
    /** Whole numbers, truncated toward zero, of floats within the int range. */
    static IntLanes truncated (FloatLanes x) noexcept { return {_mm_cvttps_epi32 (x.v)}; }
    [[nodiscard]] FloatLanes toFloat() const noexcept { return {_mm_cvtepi32_ps (v)}; }
    void store (std::int32_t* p) const noexcept { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v); }

    friend IntLanes operator+ (IntLanes a, IntLanes b) noexcept { return {_mm_add_epi32 (a.v, b.v)}; }
    friend IntLanes operator- (IntLanes a, IntLanes b) noexcept { return {_mm_sub_epi32 (a.v, b.v)}; }
    friend IntLanes operator& (IntLanes a, IntLanes b) noexcept { return {_mm_and_si128 (a.v, b.v)}; }
    friend IntLanes operator| (IntLanes a, IntLanes b) noexcept { return {_mm_or_si128 (a.v, b.v)}; }
    template <int bits>
    [[nodiscard]] IntLanes shiftedLeft() const noexcept
    {
        return {_mm_slli_epi32 (v, bits)};
    }
    /** Logical: zeros come in from the top. */
    template <int bits>
    [[nodiscard]] IntLanes shiftedRight() const noexcept
    {
        return {_mm_srli_epi32 (v, bits)};
    }
#else
    std::array<float, 4> v;

    static FloatLanes load (const float* p) noexcept
    {
        return {{p[0], p[1], p[2], p[3]}};
    }
    static FloatLanes broadcast (float x) noexcept
    {
        return {{x, x, x, x}};
    }
    static FloatLanes of (float a, float b, float c, float d) noexcept
    {
        return {{a, b, c, d}};
    }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < size; ++i)
            p[i] = v[static_cast<std::size_t> (i)];
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept
    {
        return laneByLane (a, b, [] (float x, float y) { return x + y; });
    }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept
    {
        return laneByLane (a, b, [] (float x, float y) { return x - y; });
    }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept
    {
        return laneByLane (a, b, [] (float x, float y) { return x * y; });
    }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept
    {
        return laneByLane (a, b, [] (float x, float y) { return x / y; });
    }
    // As the SSE instructions: the second operand when either is not a number.
    friend FloatLanes min (FloatLanes a, FloatLanes b) noexcept
    {
        return laneByLane (a, b, [] (float x, float y) { return x < y ? x : y; });
    }
    friend FloatLanes max (FloatLanes a, FloatLanes b) noexcept
    {
        return laneByLane (a, b, [] (float x, float y) { return x > y ? x : y; });
    }
    friend FloatLanes abs (FloatLanes a) noexcept
    {
        return laneByLane (a, a, [] (float x, float) { return std::abs (x); });
    }

    [[nodiscard]] float sum() const noexcept
    {
        return (v[0] + v[1]) + (v[2] + v[3]);
    }

    friend void transpose (FloatLanes& a, FloatLanes& b, FloatLanes& c, FloatLanes& d) noexcept
    {
        std::array<FloatLanes*, 4> rows{&a, &b, &c, &d};
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = i + 1; j < 4; ++j)
                std::swap (rows[i]->v[j], rows[j]->v[i]);
    }

    friend FloatLanes whereBelow (FloatLanes x, FloatLanes limit, FloatLanes a, FloatLanes b) noexcept
    {
        FloatLanes r;
        for (std::size_t i = 0; i < 4; ++i)
            r.v[i] = x.v[i] < limit.v[i] ? a.v[i] : b.v[i];
        return r;
    }
};

struct IntLanes
{
    std::array<std::uint32_t, 4> v; // unsigned, so that the bit work wraps as the SSE2 lanes do

    static IntLanes broadcast (std::int32_t x) noexcept
    {
        const auto u = static_cast<std::uint32_t> (x);
        return {{u, u, u, u}};
    }
    static IntLanes bitsOf (FloatLanes x) noexcept { return {std::bit_cast<std::array<std::uint32_t, 4>> (x.v)}; }
    [[nodiscard]] FloatLanes asFloat() const noexcept { return {std::bit_cast<std::array<float, 4>> (v)}; }
    static IntLanes truncated (FloatLanes x) noexcept
    {
        IntLanes r;
        for (std::size_t i = 0; i < 4; ++i)
            r.v[i] = static_cast<std::uint32_t> (static_cast<std::int32_t> (x.v[i]));
        return r;
    }
    [[nodiscard]] FloatLanes toFloat() const noexcept
    {
        FloatLanes r;
        for (std::size_t i = 0; i < 4; ++i)
            r.v[i] = static_cast<float> (static_cast<std::int32_t> (v[i]));
        return r;
    }
    void store (std::int32_t* p) const noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            p[i] = static_cast<std::int32_t> (v[i]);
    }

    friend IntLanes operator+ (IntLanes a, IntLanes b) noexcept
    {
        return laneByLane (a, b, [] (std::uint32_t x, std::uint32_t y) { return x + y; });
    }
    friend IntLanes operator- (IntLanes a, IntLanes b) noexcept
    {
        return laneByLane (a, b, [] (std::uint32_t x, std::uint32_t y) { return x - y; });
    }
    friend IntLanes operator& (IntLanes a, IntLanes b) noexcept
    {
        return laneByLane (a, b, [] (std::uint32_t x, std::uint32_t y) { return x & y; });
    }
    friend IntLanes operator| (IntLanes a, IntLanes b) noexcept
    {
        return laneByLane (a, b, [] (std::uint32_t x, std::uint32_t y) { return x | y; });
    }
    template <int bits>
    [[nodiscard]] IntLanes shiftedLeft() const noexcept
    {
        return laneByLane (*this, *this, [] (std::uint32_t x, std::uint32_t) { return x << bits; });
    }
    template <int bits>
    [[nodiscard]] IntLanes shiftedRight() const noexcept
    {
        return laneByLane (*this, *this, [] (std::uint32_t x, std::uint32_t) { return x >> bits; });
    }
#endif
};
} // namespace qel::fx
