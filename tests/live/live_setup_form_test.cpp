/*
 * Checks the rules between the live setup form and the settings it edits. Typed numbers become a
 * value or are refused, a typed distance row is combined with the loaded one before it is stored,
 * and control positions turn into a LiveSet and back. The other tests cover captions, row heights,
 * help texts and the regions that offer feet. The functions are called directly with plain values,
 * so no form has to be open.
 */
#include "live/live_setup_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace live {

// GoogleTest finds this by argument-dependent lookup, so it stands in namespace live and not in
// the unnamed one below, where that lookup would miss it.
void PrintTo(const DistanceRow& r, std::ostream* os) {
    *os << "{\"" << r.distance << "\", \"" << r.distanceR << "\", " << r.unit << "}";
}

namespace {

TEST(LiveSetupForm, SnapshotLimitText) {
    EXPECT_EQ(snapSpeedText(0), "0.0");
    EXPECT_EQ(snapSpeedText(20), "20.0");
    EXPECT_EQ(snapSpeedText(12.5), "12.5");
    // The whole text has to be one finite number with a point or a comma. A unit behind it, two
    // separators or "inf" give 0, the same as an empty field.
    const std::pair<const char*, double> typed[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {"20", 20}, {"", 0}, {"abc", 0}, {"12.5 km/h", 0}, {"1,2.3", 0}, {"inf", 0},
    };
    for (const auto& [text, value] : typed) EXPECT_DOUBLE_EQ(readSnapSpeed(text), value) << text;
}

TEST(LiveSetupForm, DistanceFieldsTakeOnlyAUsableDistance) {
    struct Case {
        const char* typed;
        int unit;  // 0 metres, 1 feet
        std::optional<std::string> left, right;  // the stored text, none when refused
    };
    // Differs from the empty text of the last case, which is accepted and means no distance.
    const std::optional<std::string> refused;
    // The upper bound is 10000 m, itself included, and feet are converted before the check: at
    // 0.305 m a foot, 32786 gives 9999.73 and passes, 32809 gives 10006.745 and does not. An
    // accepted text comes back trimmed and with a decimal point.
    const Case cases[] = {
        {"0", 0, refused, "0"},  // the right field's 0 means none
        {"-5", 0, refused, refused},
        {"abc", 0, refused, refused},
        {"1e6", 0, refused, refused},
        {"1000000", 0, refused, refused},
        {"10000.5", 0, refused, refused},
        {"10000", 0, "10000", "10000"},
        {"32809", 1, refused, refused},  // 10006.7 m
        {"32786", 1, "32786", "32786"},  // 9999.7 m
        {"10000", 1, "10000", "10000"},
        {"inf", 0, refused, refused},
        {"nan", 0, refused, refused},
        {"1e999", 0, refused, refused},
        {"12,5", 0, "12.5", "12.5"},
        {"  7 ", 0, "7", "7"},
        {"12.5 m", 0, refused, refused},
        {"", 0, "", ""},  // no distance; the right one stored as "0.0"
    };
    // The two fields differ only in how they take zero, so each text is tried as the left (false)
    // and the right (true) one.
    for (const auto& c : cases) {
        EXPECT_EQ(acceptedDistanceText(c.typed, c.unit, false), c.left) << "'" << c.typed << "' unit " << c.unit;
        EXPECT_EQ(acceptedDistanceText(c.typed, c.unit, true), c.right) << "'" << c.typed << "' unit " << c.unit;
    }
}

TEST(LiveSetupForm, ARefusedDistanceKeepsTheLoadedOne) {
    // Each field falls back by itself: "abc" beside "8" gives "25" and "8", while "12.5" beside
    // "-5" gives "12.5" and the loaded empty right text.
    const DistanceRow loaded{"25", "", 0};
    const struct {
        DistanceRow typed, stored;
    } cases[] = {
        {{"12,5", "8", 0}, {"12.5", "8", 0}},
        {{"abc", "8", 0}, {"25", "8", 0}},
        {{"12.5", "-5", 0}, {"12.5", "", 0}},
        {{"1000000", "1e6", 0}, {"25", "", 0}},
        {{"30000", "", 1}, {"30000", "", 1}},  // 9150 m
        // Another unit with a refused field: the loaded texts are metres, so the row stays.
        {{"0", "20", 1}, loaded},
    };
    for (const auto& c : cases)
        EXPECT_EQ(distanceRowToStore(c.typed, loaded), c.stored) << c.typed.distance << " / " << c.typed.distanceR;
}

// The left field decides whether there is a row, so a right distance of 8 alone stores nothing.
// Emptying the left field drops the loaded 25, whereas a refused text would bring it back.
TEST(LiveSetupForm, NoDistanceIsStoredAsNone) {
    // An emptied field, or nothing loaded and nothing usable typed: no distance, never a made-up one.
    const struct {
        DistanceRow typed, loaded;
    } cases[] = {
        {{"", "", 0}, {"25", "8", 0}},
        {{"", "8", 0}, {"", "", 0}},
        {{"", "", 0}, {"", "", 0}},
        {{"abc", "", 0}, {"", "", 0}},
        {{"0", "", 0}, {"", "", 0}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(distanceRowToStore(c.typed, c.loaded)) << "'" << c.typed.distance << "' after '" << c.loaded.distance << "'";
}

TEST(LiveSetupForm, ControlsRoundTrip) {
    LiveSet set;
    // These three have to agree, because the way back derives the unit text and factor from the
    // segment; "mph" with another button would not compare equal.
    set.speedBtn = 2;
    set.speedUnit = "mph";
    set.unitCorr = 2.237;
    set.objectType = 1;
    set.autoReset = true;
    set.voice = true;
    set.voiceSpeed = 0.3f;
    set.snapShot = true;
    set.snapSpeed = 42.5;
    set.cameraLens = 2;
    set.sensitivity = 0.65f;
    set.flicker = 2;
    EXPECT_EQ(liveSetFrom(controlsFor(set)), set);

    // The unit members always follow the unit segment.
    LiveSetupControls c = controlsFor(LiveSet{});
    // In the controls this is the index of the segment, while the LiveSet member of the same name
    // holds the unit's text.
    c.speedUnit = 3;
    LiveSet knots = liveSetFrom(c);
    EXPECT_EQ(knots.speedUnit, "knot");
    EXPECT_DOUBLE_EQ(knots.unitCorr, 1.944);
}

TEST(LiveSetupForm, Captions) {
    EXPECT_EQ(snapSpeedCaption(0), "Only above speed (m/s)");
    EXPECT_EQ(snapSpeedCaption(1), "Only above speed (km/h)");
    EXPECT_EQ(trackingCaption(0, false), "Tracking mode (30 fps)");
    EXPECT_EQ(trackingCaption(2, false), "Tracking mode (15 fps)");
    // Mode 2 has no caption at all here, rather than one with another frame rate.
    EXPECT_FALSE(trackingCaption(2, true));
    // The object mode row folds to height 0 when the second argument is 1.
    EXPECT_EQ(rowHeight(kObjectModeRowTag, 0), 60);
    EXPECT_EQ(rowHeight(kObjectModeRowTag, 1), 0);
    EXPECT_EQ(rowHeight(0, 2), 60);

    const std::string older = liveSetupInfo(1, false).message;
    EXPECT_NE(older.find("reduced to 15 fps.\nSee the Guide"), std::string::npos);
    EXPECT_EQ(liveSetupInfo(1, true).message.find("15 fps"), std::string::npos);
    EXPECT_EQ(liveSetupInfo(9, true).title, "Setup");
}

TEST(LiveSetupForm, HelpTextsSayWhatStandsForThePhoneHere) {
    // Each help text that told of the phone's own parts tells of their stand-ins on this machine.
    struct Case {
        int tag;
        const char* says;
    };
    // Tag 6 comes three times because its one text has to name all three cameras.
    const Case cases[] = {
        {1, "detection model of the platform settings"},
        {5, "album folder (Quorvex in your Pictures folder)"},
        {6, "wide camera of the platform settings"},
        {6, "tele camera (camera_tele)"},
        {6, "ultra-wide camera (camera_ultra_wide)"},
        {7, "camera shaking"},
    };
    for (const Case& k : cases) EXPECT_NE(liveSetupInfo(k.tag, false).message.find(k.says), std::string::npos) << k.says;
    // Both device flags are tried, since a text can depend on the flag, as the 15 fps note of tag
    // 1 does.
    for (int tag = 1; tag <= 8; ++tag)
        for (bool newDevice : {false, true}) {
            const std::string m = liveSetupInfo(tag, newDevice).message;
            // The search is case-sensitive and also matches inside words, so "lens" rules out
            // "lenses" too.
            for (const char* phone : {"iPhone", "iPad", "iOS", "camera roll", "lens"})
                EXPECT_EQ(m.find(phone), std::string::npos) << tag << " names " << phone;
        }
}

TEST(LiveSetupForm, RegionsThatOfferFeet) {
    // The region follows the language after "_" or "-". A four-letter script is skipped, an
    // encoding or variant behind the region is cut off, and a numeric region such as 419 counts.
    const std::pair<const char*, const char*> ids[] = {
        {"en_US", "US"}, {"en_GB", "GB"}, {"en_GB.UTF-8", "GB"}, {"sr_Latn_RS", "RS"}, {"es_419", "419"},
        {"de", ""},      {"en_US_POSIX", "US"}, {"", ""}, {"de-AT", "AT"},
    };
    for (const auto& [id, region] : ids) EXPECT_EQ(regionCode(id), region) << id;
    // "UK" is taken beside the standard code GB; an empty region, as "de" gives, offers no feet.
    for (const char* r : {"US", "GB", "UK"}) EXPECT_TRUE(offersFeet(r)) << r;
    for (const char* r : {"DE", "", "IE"}) EXPECT_FALSE(offersFeet(r)) << r;
}

}  // namespace
}  // namespace live
