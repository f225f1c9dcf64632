#pragma once

#include <cstddef>

namespace kestrune::test
{
/** Counts heap allocations made by the current thread while at least one guard is alive.
    The test programs replace the global operator new so that a process call that allocates
    can be caught:

        AllocationGuard guard;
        engine.process (...);
        EXPECT_EQ (guard.allocations(), 0u);
*/
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    std::size_t allocations() const noexcept;

private:
    std::size_t startCount;
};
} // namespace kestrune::test

/** Fails the test when the statement allocates on this thread. */
#define EXPECT_NO_ALLOCATION(statement)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        ::kestrune::test::AllocationGuard kestruneAllocationGuard_;                                                    \
        statement;                                                                                                     \
        EXPECT_EQ (kestruneAllocationGuard_.allocations(), 0u) << "allocated in: " #statement;                         \
    } while (false)
