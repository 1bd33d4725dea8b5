// Data plans: the billing cycle around a day, the cycle's use from the day rows, the warnings due
// as the use grows, and the amounts a limit is written in.

#include <gtest/gtest.h>

#include "DataPlan.h"
#include "LocalDay.h"

namespace brisvale::history {
namespace {

int day(const char* text)
{
    return *dayNumberOf(text);
}

TEST(BillingCycle, StartsOnTheDayOrTheMonthsLastAndEndsTheDayBeforeTheNext)
{
    struct Case {
        const char* today;
        int startDay;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"2026-12-13", 1, "2026-12-01", "2026-12-31"},
        {"2026-12-01", 1, "2026-12-01", "2026-12-31"},
        {"2026-12-13", 14, "2026-11-14", "2026-12-13"},
        {"2026-12-14", 14, "2026-12-14", "2027-01-13"},
        // Start day 31: February's cycle starts on its last day, January's ends the day before.
        {"2026-01-31", 31, "2026-01-31", "2026-02-27"},
        {"2026-02-27", 31, "2026-01-31", "2026-02-27"},
        {"2026-02-28", 31, "2026-02-28", "2026-03-30"},
        {"2028-02-28", 31, "2028-01-31", "2028-02-28"},
        {"2028-02-29", 31, "2028-02-29", "2028-03-30"},
        {"2026-04-30", 31, "2026-04-30", "2026-05-30"},
        {"2026-04-29", 31, "2026-03-31", "2026-04-29"},
        // 29 and 30 in February and in months of 30 days.
        {"2026-02-28", 29, "2026-02-28", "2026-03-28"},
        {"2028-02-29", 30, "2028-02-29", "2028-03-29"},
        {"2026-03-29", 29, "2026-03-29", "2026-04-28"},
        {"2026-06-30", 30, "2026-06-30", "2026-07-29"},
        // Across the year's end; and the day daylight saving time begins in Europe.
        {"2027-01-05", 14, "2026-12-14", "2027-01-13"},
        {"2026-03-29", 15, "2026-03-15", "2026-04-14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " from day " + std::to_string(c.startDay));
        const BillingCycle cycle = billingCycle(day(c.today), c.startDay);
        EXPECT_EQ(dayText(cycle.first), c.first);
        EXPECT_EQ(dayText(cycle.last), c.last);
    }
}

TEST(PlanUse, SumsTheCyclesDaysAndSharesWhatIsLeftOverTheDaysLeft)
{
    const std::vector<PeriodRow> days = {
        {"2026-12-14", {100, 10}},  // after today: not counted
        {"2026-12-13", {300, 30}},
        {"2026-11-14", {200, 20}},  // the cycle's first day
        {"2026-11-13", {5000, 500}},  // the cycle before
    };
    DataPlan plan;
    plan.limit = 1000;
    plan.startDay = 14;
    struct Case {
        const char* name;
        bool receivedOnly;
        std::uint64_t limit;
        std::uint64_t used;
        std::uint64_t left;
        double percent;
    };
    const Case cases[] = {
        {"received and sent", false, 1000, 550, 450, 55.0},
        {"received only", true, 1000, 500, 500, 50.0},
        {"past the limit", false, 500, 550, 0, 110.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plan.receivedOnly = c.receivedOnly;
        plan.limit = c.limit;
        const PlanUse use = planUse(plan, days, day("2026-12-13"));
        EXPECT_EQ(use.used, c.used);
        EXPECT_EQ(use.left, c.left);
        EXPECT_DOUBLE_EQ(use.percent, c.percent);
        EXPECT_EQ(use.daysLeft, 1);
        EXPECT_EQ(use.allowancePerDay, c.left);
    }
    // Earlier in the cycle the allowance is shared over today and the days after it.
    plan.receivedOnly = false;
    plan.limit = 1000;
    const PlanUse early = planUse(plan, days, day("2026-11-14"));
    EXPECT_EQ(early.used, 220u);
    EXPECT_EQ(early.daysLeft, 30);
    EXPECT_EQ(early.allowancePerDay, 780u / 30);
    // A change of the start day sorts the same days into the new cycle at once.
    plan.startDay = 1;
    EXPECT_EQ(planUse(plan, days, day("2026-12-13")).used, 330u);
}

TEST(PlanWarnings, OncePerThresholdAndCycleArmedAgainByANewCycleOrARaisedLimit)
{
    DataPlan plan;
    plan.limit = 1000;
    plan.startDay = 1;
    const int today = day("2026-12-13");
    const auto at = [&](std::uint64_t used, int when) {
        return planUse(plan, std::vector<PeriodRow>{{dayText(when), {used, 0}}}, when);
    };
    struct Step {
        const char* what;
        std::uint64_t used;
        int when;
        std::optional<int> due;
    };
    const Step steps[] = {
        {"below 80 %", 790, today, std::nullopt},
        {"80 % crossed", 800, today, 80},
        {"still above 80 %", 850, today, std::nullopt},
        {"90 % crossed", 905, today, 90},
        {"100 % crossed", 1000, today, 100},
        {"and past it", 1200, today, std::nullopt},
        {"a new cycle, past 80 % at once", 820, day("2027-01-02"), 80},
        {"a new cycle from 70 % to past 100 % at once: one warning", 700, day("2027-02-01"),
         std::nullopt},
        {"", 1010, day("2027-02-01"), 100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(warningDue(plan, at(step.used, step.when)), step.due);
    }
    EXPECT_EQ(plan.warned, (std::vector<int>{80, 90, 100}));

    // The limit raised: the use is 50 % now, every warning is armed again; lowered again past
    // 90 %, only 90 % is due, as 80 % was passed over.
    plan.limit = 2020;
    rearmWarnings(plan, at(1010, day("2027-02-01")));
    EXPECT_TRUE(plan.warned.empty());
    EXPECT_EQ(warningDue(plan, at(1010, day("2027-02-01"))), std::nullopt);
    plan.limit = 1100;
    EXPECT_EQ(warningDue(plan, at(1010, day("2027-02-01"))), 90);
    EXPECT_EQ(plan.warned, (std::vector<int>{80, 90}));
}

TEST(PlanLimit, BytesOrAnAmountInTheProgramsUnits)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"1073741824", 1073741824u},
        {"500MB", 500u << 20},
        {"50GB", 50ull << 30},
        {"1.5TB", 3ull << 39},
        {"1.5 tb", 3ull << 39},
        {"2kb", 2048u},
        {"1PB", 1ull << 50},
        {"12B", 12u},
        {"0", std::nullopt},
        {"0.4B", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"GB", std::nullopt},
        {"5 XB", std::nullopt},
        {"-5GB", std::nullopt},
        {"1,5GB", std::nullopt},
        {"5.GB", std::nullopt},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {"16384PB", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseAmount(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(LocalDayText, ReadsBackOnlyValidDaysWrittenAsTheHistoryWritesThem)
{
    EXPECT_EQ(dayNumberOf("2026-12-13"), day("2026-12-13"));
    EXPECT_EQ(dayText(*dayNumberOf("2028-02-29")), "2028-02-29");
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "2026-12-13x", "", "today",
                            "2026/12/13", " 2026-12-1"})
        EXPECT_EQ(dayNumberOf(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace brisvale::history
