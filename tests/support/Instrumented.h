#pragma once

namespace kestrune::test
{
/** How many times slower a sanitizer build runs our code than the Release build that the tests' time bounds are
    written for; a bound on how long a call may take is multiplied by it, and is unchanged in a Release build. */
#if defined(__SANITIZE_THREAD__)
inline constexpr int instrumentedSlowdown = 15;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int instrumentedSlowdown = 4;
#else
inline constexpr int instrumentedSlowdown = 1;
#endif
} // namespace kestrune::test
