// Which removals of the mouse are part of the system's sleep (wait for the mouse) and which are
// unplugs (end the program), and how long a wait lasts.
#include "device/resume_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rivelo {
namespace {

using namespace std::chrono_literals;
using TimePoint = ResumeGuard::TimePoint;

constexpr TimePoint kT0 = TimePoint{} + 1h;

enum class Op { Suspend, Resume, Remove, Back };

struct Step {
    Op op;
    std::chrono::milliseconds at;
    bool waits = false;                             // Remove: the answer of waitInsteadOfEnding
    std::optional<std::chrono::milliseconds> until; // the wait's deadline after the step
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

class ResumeGuardTable : public ::testing::TestWithParam<Case> {};

TEST_P(ResumeGuardTable, RemovalsAndDeadlines) {
    ResumeGuard guard;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& s = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        const TimePoint now = kT0 + s.at;
        switch (s.op) {
        case Op::Suspend:
            guard.suspending();
            break;
        case Op::Resume:
            guard.resumed(now);
            break;
        case Op::Remove:
            EXPECT_EQ(guard.waitInsteadOfEnding(now), s.waits);
            break;
        case Op::Back:
            guard.deviceBack();
            break;
        }
        EXPECT_EQ(guard.waiting(), s.until.has_value());
        if (s.until) {
            EXPECT_EQ(guard.waitDeadline(), kT0 + *s.until);
        }
    }
}

using Ms = std::chrono::milliseconds;
using Until = std::optional<Ms>;
constexpr Until kNoWait = std::nullopt;

// Seconds as milliseconds, to keep the table readable.
constexpr Ms s(long long n) {
    return Ms(n * 1000);
}
Step suspend(Ms at, Until until = kNoWait) {
    return {Op::Suspend, at, false, until};
}
Step resume(Ms at, Until until = kNoWait) {
    return {Op::Resume, at, false, until};
}
Step remove(Ms at, bool waits, Until until) {
    return {Op::Remove, at, waits, until};
}
Step back(Ms at) {
    return {Op::Back, at, false, kNoWait};
}

INSTANTIATE_TEST_SUITE_P(
    , ResumeGuardTable,
    ::testing::Values(
        Case{"UnplugWithoutSleep", {remove(s(5), false, kNoWait)}},
        Case{"RemovedWhileAsleep", {suspend(s(0)), remove(s(1), true, s(31))}},
        // The process may see the removal before logind says the system is awake; the wait
        // then counts from the resume.
        Case{"ResumeAfterRemovalExtendsTheWait",
             {suspend(s(0)), remove(s(1), true, s(31)), resume(s(100), s(130))}},
        Case{"RemovedTenSecondsAfterResume",
             {suspend(s(0)), resume(s(50)), remove(s(60), true, s(90))}},
        Case{"RemovedJustAfterTheSettleTime",
             {suspend(s(0)), resume(s(50)), remove(s(60) + Ms(1), false, kNoWait)}},
        // logind also reports the end of a sleep that failed; a removal right after still waits.
        Case{"ResumeWithoutSuspend", {resume(s(0)), remove(s(3), true, s(33))}},
        Case{"SecondRemovalKeepsTheDeadline",
             {resume(s(0)), remove(s(2), true, s(32)), remove(s(20), true, s(32))}},
        Case{"RemovalAfterTheDeadlineEnds",
             {resume(s(0)), remove(s(2), true, s(32)), remove(s(32), false, s(32))}},
        Case{"BackEndsTheWaitAndTheNextRemovalWaitsAgain",
             {resume(s(0)), remove(s(1), true, s(31)), back(s(4)), remove(s(8), true, s(38)),
              back(s(9)), remove(s(11), false, kNoWait)}},
        Case{"SleepingAgainDuringAWait",
             {resume(s(0)), remove(s(1), true, s(31)), suspend(s(5), s(31)), resume(s(500), s(530)),
              back(s(502))}}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

TEST(ResumeGuard, ExpiresAtTheDeadlineUnlessTheMouseCameBack) {
    ResumeGuard guard(2s, 5s);
    EXPECT_FALSE(guard.waitExpired(kT0));
    guard.resumed(kT0);
    ASSERT_TRUE(guard.waitInsteadOfEnding(kT0 + 2s));
    EXPECT_FALSE(guard.waitExpired(kT0 + 7s - 1ms));
    EXPECT_TRUE(guard.waitExpired(kT0 + 7s));
    guard.deviceBack();
    EXPECT_FALSE(guard.waitExpired(kT0 + 8s));
    EXPECT_FALSE(guard.waitInsteadOfEnding(kT0 + 3s)); // past the shorter settle time
}

} // namespace
} // namespace rivelo
