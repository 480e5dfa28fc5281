/*
 * Checks that nested ScopedClock objects fix what Now() returns, and that leaving the inner scope
 * restores the outer moment.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(Clock, ScopedClockFixesTheMomentAndRestoresTheOuterOne)
{
    const QDateTime outer(QDate(2024, 5, 20), QTime(9, 3, 15));
    const QDateTime inner(QDate(2000, 1, 1), QTime(0, 0));
    ScopedClock a(outer);
    {
        ScopedClock b(inner);
        EXPECT_EQ(Now(), inner);
    }
    EXPECT_EQ(Now(), outer);
}

} // namespace
} // namespace wk
