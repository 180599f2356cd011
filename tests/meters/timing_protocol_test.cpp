// The timing devices' messages, their settings record and the value of a timing.
#include <gtest/gtest.h>

#include <cmath>

#include "meters/divad_protocol.h"
#include "meters/speed_r_record.h"

namespace meters {
namespace {

// The float comparisons are deliberate: EXPECT_EQ checks that a field written in full comes back
// bit for bit, while EXPECT_DOUBLE_EQ is kept for the field that is rounded on the way out.
TEST(TimingProtocol, WhatIsWrittenReadsBack) {
    EXPECT_EQ(syncRequest(), "sync");
    EXPECT_EQ(activeMessage(), "active;");
    // The time goes out twice, first cut to three decimals and then in full. The reader prefers
    // the full one, so 100.0004 survives although the first field says 100.000.
    EXPECT_EQ(startMessage(100.0004), "start;100.000;100.0004");
    EXPECT_EQ(resultMessage(90, " km/h"), "result;90.000; km/h;90");
    // At three decimals this value would read 68.650, so the exact match holds only if the value
    // comes from the field after the unit.
    EXPECT_EQ(readTimingMessage(resultMessage(68.64999, " m/s"))->value, 68.64999);

    // The arguments are the answering device's time, the asker's own stamp echoed back, and the
    // moment the request arrived. The echo is what lets the asker match an answer to its request.
    const auto answer = readTimingMessage(syncAnswer(5000.1234567, 12.000000123, 5000.1234567));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->verb, TimingMessage::Verb::sync);
    EXPECT_DOUBLE_EQ(*answer->senderTime, 5000.123);  // the older readers' three decimals
    EXPECT_EQ(*answer->askerSentAt, 12.000000123);    // the stamps exact
    EXPECT_EQ(*answer->receivedAt, 5000.1234567);

    const auto start = readTimingMessage(startMessage(100.0004));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->time, 100.0004);
    // Without a fourth field the uncertainty stays empty, so "not told" can be told apart from an
    // uncertainty of 0.
    EXPECT_FALSE(start->placing);
    // A start with how far its moment may be off.
    EXPECT_EQ(startMessage(100.0004, 0.0021), "start;100.000;100.0004;0.0021");
    const auto placed = readTimingMessage(startMessage(100.0004, 0.0021));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->time, 100.0004);
    EXPECT_EQ(placed->placing, 0.0021);
    // An older writer's start, three decimals only.
    EXPECT_EQ(readTimingMessage("start;100.250")->time, 100.25);
    const auto result = readTimingMessage("result;12.345; mph");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value, 12.345);
    // The unit keeps its leading space, because it is appended to the number as it stands.
    EXPECT_EQ(result->unit, " mph");
    EXPECT_EQ(readTimingMessage("sync")->senderTime, std::nullopt);  // a request
    // An answer as older devices write it: the time alone, no echo.
    const auto old = readTimingMessage("sync;12.5");
    ASSERT_TRUE(old);
    EXPECT_EQ(*old->senderTime, 12.5);
    EXPECT_FALSE(old->askerSentAt);
}

TEST(TimingProtocol, WhatIsNoMessageOfOursIsRefused) {
    const std::string longUnit(kMaxUnitTextBytes + 1, 'x');
    // Numbers are read strictly: a leading space, a plus sign, hex digits and overflow such as
    // 1e999 all refuse the message. Field counts matter too: "sync;1;2" has an echo but no arrival
    // stamp, and "start;1;2;3" fails because an uncertainty of 3 s is above the limit of 1.
    const char* refused[] = {
        "", "hello", "SYNC", "sync;", "sync;1;2", "sync;1;2;3;4", "sync;nan", "sync;inf;1;2", "sync;1;x;2",
        "sync;1;2;1e999", "active;x", "active;;", "start", "start;", "start;abc", "start;1;2;3", "start;-inf",
        "start; 1", "start;+1", "start;0x10",
        "start;1;1;-0.001", "start;1;1;nan", "start;1;1;1.5", "start;1;1;0.1;0", "result;1", "result;nan; m/s", "result;1; m/s;extra", "result;;m/s", "result;1; m/s;2;3",
    };
    for (const char* text : refused) EXPECT_FALSE(readTimingMessage(text)) << '"' << text << '"';
    EXPECT_FALSE(readTimingMessage("result;1;" + longUnit));
    // The six bytes of "start;" push this text past the length limit.
    EXPECT_FALSE(readTimingMessage("start;" + std::string(kMaxTimingMessageBytes, '1')));
    EXPECT_TRUE(readTimingMessage("active"));
    EXPECT_TRUE(readTimingMessage("active;"));
}

TEST(TimingProtocol, SyncTextsFollowTheSampleCountAndTheErrorAgainstAFrameTime) {
    // The milliseconds above the error: the line stays true, and never reads "< 0 ms".
    EXPECT_EQ(syncProgressText(3, 0.0123, 1.0 / 30), "Synchronizing....... \nMax error (clock difference) < 13 ms");
    // 0.3 ms is shown as 1. In the next check exactly 4 ms becomes 5, since "< 4 ms" would be
    // false for it.
    EXPECT_EQ(syncProgressText(3, 0.0003, 1.0 / 30), "Synchronizing....... \nMax error (clock difference) < 1 ms");
    EXPECT_EQ(syncProgressText(12, 0.004, 1.0 / 30),
              "Ready to run. Good accuracy\nMax error (clock difference) < 5 ms \nSynchronization continues");
    // At 30 frames a second a frame is 33.3 ms and its quarter 8.3 ms, so 8 ms is good and 9 ms
    // acceptable. At 60 the quarter is 4.2 ms, and the same 8 ms drops to acceptable.
    struct Case {
        double error, frame;
        const char* grade;
    };
    // Good within a quarter of a frame, acceptable within a frame.
    for (const Case& c : {Case{0, 1.0 / 30, "Good accuracy"}, Case{0.008, 1.0 / 30, "Good accuracy"},
                          Case{0.009, 1.0 / 30, "Acceptable accuracy"}, Case{0.008, 1.0 / 60, "Acceptable accuracy"},
                          Case{0.033, 1.0 / 30, "Acceptable accuracy"}, Case{0.034, 1.0 / 30, "Low accuracy"},
                          Case{0.02, 1.0 / 60, "Low accuracy"}})
        EXPECT_EQ(syncGrade(c.error, c.frame), c.grade) << c.error << " s against " << c.frame << " s";
}

TEST(TimingProtocol, AStartOrAResultThatCannotBeShownIsRefusedWithTheReason) {
    struct Case {
        std::string text;
        const char* reason;  // none: taken
    };
    const std::string esc = "\x1b[31m";
    for (const Case& c : {
             // The full-precision field is checked as well: "1" followed by 1e999 is refused. A
             // stray \xff byte, which is not valid UTF-8, gets the same reason as control
             // characters, while the degree sign shows that other non-ASCII text is taken. Zero is
             // the lowest value allowed.
             Case{"result;-5.000; km/h;-5", "the value is below 0"},
             Case{"result;inf; km/h;inf", "the value is not a number"},
             Case{"result;1; km/h;1e999", "the value is not a number"},
             Case{"result;90.000;" + esc + "km/h;90", "the unit holds control characters, line breaks or direction marks"},
             Case{"result;90.000; km\nh;90", "the unit holds control characters, line breaks or direction marks"},
             Case{"result;90.000; \u202Ehpm;90", "the unit holds control characters, line breaks or direction marks"},
             Case{"result;90.000; \u200Fkm/h;90", "the unit holds control characters, line breaks or direction marks"},
             Case{"result;90.000; km\xff;90", "the unit holds control characters, line breaks or direction marks"},
             Case{"start;inf;inf", "the time is not a number"},
             Case{"result;0.000; km/h;0", nullptr},
             Case{"result;90.000; \u00b0/s;90", nullptr},
         }) {
        // Declared inside the loop so that a reason left by one case cannot satisfy the next.
        std::string why;
        const auto m = readTimingMessage(c.text, &why);
        EXPECT_EQ(m.has_value(), c.reason == nullptr) << c.text;
        if (c.reason != nullptr) {
            EXPECT_EQ(why, c.reason) << c.text;
        }
    }
    // Only the word before the first semicolon counts, so the kind is known even when the message
    // itself cannot be read. The whole word must match: "results" is not "result".
    EXPECT_EQ(timingVerb("result;x"), TimingMessage::Verb::result);
    EXPECT_EQ(timingVerb("start"), TimingMessage::Verb::start);
    EXPECT_EQ(timingVerb("results;1"), std::nullopt);
}

TEST(SpeedRRecord, ReadsWhatTheSettingsScreenStoresAndZerosForTheRest) {
    SpeedRSettings s;
    s.mode = TimingMode::diravErovi;
    s.distance = 30.5f;
    s.distUnit = 1;
    s.speedUnit = 4;
    s.snapShot = true;
    s.autoReset = true;
    EXPECT_EQ(readSetSpeedRemote(store::Value(setSpeedRemoteRecord(s))), s);
    EXPECT_EQ(setSpeedRemoteRecord(s).size(), 6u);

    // Nothing stored and a stored value that is not a dictionary both give the default settings.
    EXPECT_EQ(readSetSpeedRemote(std::nullopt), SpeedRSettings{});
    EXPECT_EQ(readSetSpeedRemote(store::Value("not a record")), SpeedRSettings{});
    // Out of range or of another type: 0; a text reads its leading number, as records do.
    const store::Dictionary odd = {{kModeKey, 7},           {kDistanceKey, std::nan("")}, {kDistUnitKey, -1},
                                   {kSpeedUnitKey, "3 kn"}, {kSnapShotKey, "yes"},        {kAutoResetKey, 0}};
    const SpeedRSettings read = readSetSpeedRemote(store::Value(odd));
    EXPECT_EQ(read.mode, TimingMode::none);
    EXPECT_EQ(read.distance, 0);
    EXPECT_EQ(read.distUnit, 0);
    EXPECT_EQ(read.speedUnit, 3);
    EXPECT_TRUE(read.snapShot);
    EXPECT_FALSE(read.autoReset);
}

TEST(SpeedRRecord, TheDistanceFieldReadsCommasAndFeet) {
    EXPECT_FLOAT_EQ(distanceFromField("30,5", 0), 30.5f);
    // 100 ft is 30.48 m, which is rounded to a tenth: 30.5. Back in feet that is 100.07, shown as
    // "100", so the pair is stable when saved repeatedly.
    EXPECT_FLOAT_EQ(distanceFromField("100", 1), 30.5f);
    EXPECT_EQ(distanceFromField("abc", 0), 0);
    EXPECT_FLOAT_EQ(distanceFromField("12.5 m", 0), 12.5f);
    EXPECT_EQ(distanceFieldText(30.5f, 1), "100");
    EXPECT_EQ(distanceFieldText(30.5f, 0), "30.5");
    // Saved again unchanged, the same metres.
    EXPECT_EQ(distanceFromField(distanceFieldText(30.5f, 1), 1), 30.5f);
}

TEST(SpeedRRecord, ValueAndDecimalsOfATiming) {
    EXPECT_DOUBLE_EQ(timingValue(2, 50, 1), 90);  // 50 m in 2 s: 90 km/h
    EXPECT_DOUBLE_EQ(timingValue(2, 50, 4), 2);   // the time unit shows the interval
    EXPECT_DOUBLE_EQ(timingValue(2, 0, 0), 0);    // no distance stored
    // Two decimals below 10, one from 10 up to 99.9, none above.
    EXPECT_EQ(timingDecimals(90), 1);
    EXPECT_EQ(timingDecimals(2), 2);
    EXPECT_EQ(timingDecimals(9.99f), 2);
    EXPECT_EQ(timingDecimals(10), 1);
    EXPECT_EQ(timingDecimals(99.9f), 0);  // just above the double 99.9
    // Two spaces: one put before the unit, and the unit's own.
    EXPECT_EQ(snapshotValueText(12.34, " km/h"), "12.3  km/h");
    // An index outside the unit table falls back to metres per second. The text is a C string, so
    // EXPECT_STREQ compares characters where EXPECT_EQ would compare pointers.
    EXPECT_STREQ(speedUnit(9).text, " m/s");
}

}  // namespace
}  // namespace meters
