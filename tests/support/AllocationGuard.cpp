#include "tests/support/AllocationGuard.h"

#include <cstdlib>
#include <new>

// Sanitizer builds bring their own allocator; there the guard counts nothing, and the Release build is the one
// that catches an allocating process call.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRUNE_COUNT_ALLOCATIONS 0
#else
#define KESTRUNE_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local int guardDepth = 0;
thread_local std::size_t guardedAllocations = 0;

#if KESTRUNE_COUNT_ALLOCATIONS
void* allocate (std::size_t size)
{
    if (guardDepth > 0)
        ++guardedAllocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (guardDepth > 0)
        ++guardedAllocations;

    auto a = static_cast<std::size_t> (alignment);
    auto rounded = (size + a - 1) / a * a;

    if (auto* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
        return p;

    throw std::bad_alloc();
}
#endif
} // namespace

namespace kestrune::test
{
AllocationGuard::AllocationGuard() noexcept
    : startCount (guardedAllocations)
{
    ++guardDepth;
}
AllocationGuard::~AllocationGuard()
{
    --guardDepth;
}
std::size_t AllocationGuard::allocations() const noexcept
{
    return guardedAllocations - startCount;
}
} // namespace kestrune::test

#if KESTRUNE_COUNT_ALLOCATIONS
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
#endif
