// The report descriptor parser on descriptors shaped like real devices'
// (tests/fixtures/descriptors).
#include "device/report_descriptor.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

namespace rivelo {
namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
    bool ok = false;
    auto bytes =
        hexBytes(test::readFile(std::string(RIVELO_FIXTURES) + "/descriptors/" + name), &ok);
    EXPECT_TRUE(ok) << name;
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

struct Expected {
    std::uint16_t usagePage, usage;
    std::size_t input, output, feature;
    std::vector<std::uint8_t> inputIds;
};

struct Case {
    const char* file;
    bool numbered;
    std::vector<Expected> collections;
};

TEST(ReportDescriptor, TopLevelCollectionsAndReportLengths) {
    const Case cases[] = {
        {"boot_mouse.hex", false, {{0x0001, 0x0002, 5, 0, 0, {0}}}},
        {"boot_keyboard.hex", false, {{0x0001, 0x0006, 9, 2, 0, {0}}}},
        {"gaming_mouse.hex",
         true,
         {{0x0001, 0x0002, 7, 0, 0, {1}},
          {0x0001, 0x0006, 9, 2, 0, {2}},
          {0x000C, 0x0001, 3, 0, 0, {3}},
          {0xFF00, 0x0001, 17, 0, 0, {5, 6}},
          {0xFF01, 0x0001, 0, 0, 33, {}}}},
        {"vendor_extended.hex",
         false,
         {{0xFF01, 0x0001, 0, 0, 65, {}}, {0xFF00, 0x0001, 64, 0, 0, {0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ReportDescriptorInfo info = parseReportDescriptor(fixture(c.file));
        EXPECT_TRUE(info.complete) << info.error;
        EXPECT_EQ(info.numberedReports, c.numbered);
        ASSERT_EQ(info.collections.size(), c.collections.size());
        for (std::size_t i = 0; i < c.collections.size(); ++i) {
            const TopLevelCollection& got = info.collections[i];
            const Expected& want = c.collections[i];
            EXPECT_EQ(got.usagePage, want.usagePage) << i;
            EXPECT_EQ(got.usage, want.usage) << i;
            EXPECT_EQ(got.inputReportLength, want.input) << i;
            EXPECT_EQ(got.outputReportLength, want.output) << i;
            EXPECT_EQ(got.featureReportLength, want.feature) << i;
            EXPECT_EQ(got.inputReportIds, want.inputIds) << i;
        }
    }
}

TEST(ReportDescriptor, TruncatedDescriptorKeepsWhatWasRead) {
    const ReportDescriptorInfo info = parseReportDescriptor(fixture("truncated.hex"));
    EXPECT_FALSE(info.complete);
    EXPECT_FALSE(info.error.empty());
    ASSERT_EQ(info.collections.size(), 2u);
    EXPECT_EQ(info.collections[0].inputReportLength, 5u);
    EXPECT_EQ(info.collections[1].usagePage, 0xFF00);
    EXPECT_EQ(info.collections[1].inputReportLength, 0u);
}

TEST(ReportDescriptor, MalformedInputNeverCrashes) {
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {0xC0},                   // end without a collection
        {0x81, 0x02},             // a report item outside any collection
        {0xB4},                   // pop without push
        {0xFE},                   // a long item cut short
        {0xFE, 0xFF, 0x00, 0x01}, // a long item longer than the descriptor
        {0x85, 0x00, 0xA1, 0x01}, // report ID 0, unclosed collection
        // Report size and count at their maximum: the length is capped, not wrapped.
        {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF,
         0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02, 0xC0},
    };
    for (const auto& bytes : cases) {
        const ReportDescriptorInfo info = parseReportDescriptor(bytes);
        (void)info;
    }
    const ReportDescriptorInfo huge = parseReportDescriptor(cases.back());
    ASSERT_EQ(huge.collections.size(), 1u);
    EXPECT_EQ(huge.collections[0].inputReportLength, 65535u);
    EXPECT_FALSE(parseReportDescriptor(cases[1]).complete);
    EXPECT_FALSE(parseReportDescriptor(cases[3]).complete);
}

TEST(ReportDescriptor, HexText) {
    bool ok = false;
    EXPECT_EQ(hexBytes("07 10, 0a # comment 99\nFF", &ok),
              (std::vector<std::uint8_t>{0x07, 0x10, 0x0A, 0xFF}));
    EXPECT_TRUE(ok);
    hexBytes("07 1", &ok);
    EXPECT_FALSE(ok);
    hexBytes("07 zz", &ok);
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace rivelo
