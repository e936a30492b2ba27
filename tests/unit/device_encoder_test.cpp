// The command report encoder: the buttons' numbers, the wheel, DPI and exit reports and whole
// profiles (every function code: function_table_test.cpp).
#include "device/report_encoder.h"

#include <gtest/gtest.h>

namespace rivelo {
namespace {

TEST(ReportEncoder, ButtonsUseTheMouseOwnNumbers) {
    const std::uint8_t expected[] = {1, 2, 3, 5, 4, 9, 6};
    for (int button = 1; button <= 7; ++button) {
        const auto r = encodeButton(button, 1).report;
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[2], expected[button - 1]) << "button " << button;
        EXPECT_EQ(buttonForDeviceId(expected[button - 1]), button);
    }
    EXPECT_EQ(buttonForDeviceId(7), 0);
    EXPECT_EQ(buttonForDeviceId(8), 0);
}

TEST(ReportEncoder, WheelDpiAndExit) {
    EXPECT_EQ(encodeWheel(0), (CommandReport{0x07, 0x11, 0x00, 0x00}));
    EXPECT_EQ(encodeWheel(1), (CommandReport{0x07, 0x11, 0x01, 0x00}));
    EXPECT_EQ(encodeWheel(0x1234), (CommandReport{0x07, 0x11, 0x34, 0x00})); // low 8 bits
    EXPECT_EQ(encodeDpi(0, 1, 0), (CommandReport{0x07, 0x09, 0x00, 0x90}));
    EXPECT_EQ(encodeDpi(2, 4, 3), (CommandReport{0x07, 0x09, 0x02, 0xC3}));
    EXPECT_EQ(encodeDpi(3, 0, 0), (CommandReport{0x07, 0x09, 0x03, 0x80}));
    EXPECT_EQ(encodeDpi(1, 8, 0), (CommandReport{0x07, 0x09, 0x01, 0x00})); // modulo 256
    EXPECT_EQ(encodeExit(), (CommandReport{0x07, 0x20, 0x00, 0x00}));
}

TEST(ReportEncoder, FactoryProfileGivesTheNineReports) {
    SettingsState s;
    s.applyFactoryProfile();
    std::vector<std::string> hex;
    for (const auto& r : settingsReports(s.profile)) {
        hex.push_back(toHex(r));
    }
    EXPECT_EQ(hex, (std::vector<std::string>{"07 10 01 01", "07 10 02 02", "07 10 03 03",
                                             "07 10 05 05", "07 10 04 04", "07 10 09 09",
                                             "07 10 06 1F", "07 11 00 00", "07 09 00 90"}));
}

TEST(ReportEncoder, SettingsReportsSkipUnsendableCodesAndClampTheLevel) {
    SettingsState s;
    s.applyFactoryProfile();
    s.profile.buttonFunction[1] = 19; // sent as 12
    s.profile.buttonFunction[2] = 8;  // not sendable
    s.profile.dpiLevel = 9;           // the last level
    s.setDpiStop(3, 3);
    s.profile.ledStatus = 2;
    const auto reports = settingsReports(s.profile);
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_EQ(toHex(reports[1]), "07 10 02 08");
    EXPECT_EQ(toHex(reports[2]), "07 10 05 05");
    EXPECT_EQ(toHex(reports.back()), "07 09 03 B2");
}

} // namespace
} // namespace rivelo
