/*
 * Pins down how dates sent by a client are read, refused and ordered. Each accepted text goes
 * through ClientDay and ClientDayTime, so its day and its day with time are checked side by side.
 * A refused text goes through ReadClientDate, which reports failure by a false result, and through
 * ClientDay, which throws an Error naming the key. The last test orders pairs of texts by the days
 * they name.
 */
#include "zucommon/util/client_date.h"

#include <gtest/gtest.h>

#include "zucommon/util/error.h"

namespace zucommon::util {
namespace {

// Every form SQL Server reads as a date, and the normal forms the server keeps of it.
TEST(ClientDate, ReadsTheFormsSqlServerReadsAsTheirNormalForm) {
    struct Case {
        const char* text;
        const char* day;
        const char* day_time;  // ClientDayTime
    };
    // ClientDayTime adds a time only when the text has one: "2024/4/1 9:05:07" becomes "2024-04-01
    // 09:05:07", while a bare day gets no "00:00:00". A fraction is written with three digits,
    // ".5" as ".500". A zone is dropped without shifting the clock, so 23:30 at +08:00 stays 23:30
    // on the same day.
    const Case cases[] = {
        {"2024-04-01", "2024-04-01", "2024-04-01"},
        {"2024/04/01", "2024-04-01", "2024-04-01"},
        {"2024.04.01", "2024-04-01", "2024-04-01"},
        {"20240401", "2024-04-01", "2024-04-01"},
        {"2024-4-1", "2024-04-01", "2024-04-01"},
        {"2024/4/01", "2024-04-01", "2024-04-01"},
        {" 2024-04-01 ", "2024-04-01", "2024-04-01"},
        {"2024-04-01 10:20", "2024-04-01", "2024-04-01 10:20:00"},
        {"2024/4/1 9:05:07", "2024-04-01", "2024-04-01 09:05:07"},
        {"20240401 23:59:59.997", "2024-04-01", "2024-04-01 23:59:59.997"},
        {"2024-04-01T10:20:30", "2024-04-01", "2024-04-01 10:20:30"},
        {"2024-04-01T10:20:30.5Z", "2024-04-01", "2024-04-01 10:20:30.500"},
        {"2024-04-01T23:30:00+08:00", "2024-04-01", "2024-04-01 23:30:00"},
        {"2024-02-29", "2024-02-29", "2024-02-29"},
        {"1753-01-01", "1753-01-01", "1753-01-01"},
        {"9999-12-31", "9999-12-31", "9999-12-31"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientDay("bill_date", c.text), c.day) << c.text;
        EXPECT_EQ(ClientDayTime("bill_date", c.text), c.day_time) << c.text;
    }
    // Empty and blank texts mean that no date was given: the result is empty and nothing is
    // thrown.
    EXPECT_EQ(ClientDay("bill_date", ""), "");
    EXPECT_EQ(ClientDay("bill_date", "   "), "");
    EXPECT_EQ(ClientDayTime("bill_date", ""), "");
}

TEST(ClientDate, RefusesDaysThatDoNotExistAndOtherTextsNamingTheKey) {
    // The accepted span is 1753-01-01 to 9999-12-31, so the day before it and the day after it
    // both fail. A run of digits must have exactly eight, separators may not be mixed, and an hour
    // needs its minutes.
    for (const char* bad : {"notadate",
                            "2024-02-30",
                            "2023-02-29",
                            "2026-13-45",
                            "2024-00-10",
                            "2024-04-00",
                            "2024-04-31",
                            "-2025-01-02",
                            "1752-12-31",
                            "10000-01-01",
                            "2024-04",
                            "202404011",
                            "2024041",
                            "2024-04/01",
                            "2024--04-01",
                            "2024-04-01 25:00",
                            "2024-04-01 10:60",
                            "2024-04-01 10",
                            "2024-04-01x",
                            "2024-04-01T",
                            "04/01/2024",
                            "2024-04-01 10:20:30 +99:00",
                            "Mon, 01 Apr 2024 10:00:00 GMT"}) {
        EXPECT_FALSE(ReadClientDate(bad)) << bad;
        try {
            ClientDay("bill_begin", bad);
            // Reached only when ClientDay returned normally; without it a wrongly accepted text
            // would pass the loop unnoticed.
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "无效的日期格式: bill_begin") << bad;
            EXPECT_EQ(e.code(), 400) << bad;
        }
    }
}

// The closing guards compare what two texts name, not how they are written.
TEST(ClientDate, ComparesDaysWhateverTheirForm) {
    EXPECT_EQ(CompareClientDays("2024/04/01", "2024-04-01"), 0);
    EXPECT_EQ(CompareClientDays("20240401", "2024-04-01"), 0);
    // The time plays no part: 23:00 on a day equals that day.
    EXPECT_EQ(CompareClientDays("2024-4-1 23:00", "2024-04-01"), 0);
    EXPECT_LT(CompareClientDays("2024-4-9", "2024-05-01"), 0);  // "2024-4-9" > "2024-05-01" as texts
    EXPECT_LT(CompareClientDays("2024/04/01", "2024-05-01"), 0);
    EXPECT_GT(CompareClientDays("2024-05-02", "2024/5/1"), 0);
    // An empty or unreadable day is before every day, and no day is after an empty one.
    EXPECT_LT(CompareClientDays("", "2024-05-01"), 0);
    EXPECT_LT(CompareClientDays("notadate", "2024-05-01"), 0);
    EXPECT_GT(CompareClientDays("2024-05-01", ""), 0);
    EXPECT_EQ(CompareClientDays("", ""), 0);
}

}  // namespace
}  // namespace zucommon::util
