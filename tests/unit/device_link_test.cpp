// Discovery, notifications and report padding of the DeviceLink, on a scripted backend.
#include "device/device_link.h"
#include "tests/unit/device_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rivelo {
namespace {

using test::hidInterface;
using test::mouseCollection;
using test::otherDevice;
using test::ScriptedBackend;

TEST(DeviceLinkDiscovery, CollectionsAtDifferentIndexes) {
    ScriptedBackend hid;
    hid.listing = {otherDevice("/dev/hidraw0"),
                   otherDevice("/dev/hidraw1"),
                   mouseCollection("/dev/hidraw2", kReadUsagePage, 1, 9, 0),
                   otherDevice("/dev/hidraw3"),
                   mouseCollection("/dev/hidraw4", 0x0001, 0x0002, 7, 0),
                   mouseCollection("/dev/hidraw5", kWriteUsagePage, 1, 0, 33),
                   mouseCollection("/dev/hidraw6", 0x000C, 0x0001, 3, 0),
                   otherDevice("/dev/hidraw7")};
    DeviceLink link(hid);

    EXPECT_TRUE(link.open());
    EXPECT_TRUE(link.connected());
    // The discovery stopped at index 5: the later collections were not examined.
    EXPECT_EQ(link.devicePath(), "/dev/hidraw5");
    EXPECT_TRUE(link.readChannelOpen());
    EXPECT_TRUE(link.writeChannelOpen());
    EXPECT_EQ(link.inputLength(), 9u);
    EXPECT_EQ(link.featureLength(), 33u);
    const auto channels = hid.channels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].path, "/dev/hidraw2");
    EXPECT_EQ(channels[0].mode, ChannelMode::Read);
    EXPECT_EQ(channels[1].path, "/dev/hidraw5");
    EXPECT_EQ(channels[1].mode, ChannelMode::Write);
    EXPECT_EQ(planDiscovery(hid.listing).examined, 6u);
}

TEST(DeviceLinkDiscovery, BothCollectionsOnOnePath) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw3", 0x0001, 0x0002, 7, 0),
                   mouseCollection("/dev/hidraw3", kReadUsagePage, 1, 17, 0),
                   mouseCollection("/dev/hidraw3", kWriteUsagePage, 1, 0, 9)};
    DeviceLink link(hid);

    EXPECT_TRUE(link.open());
    EXPECT_EQ(link.devicePath(), "/dev/hidraw3");
    const auto channels = hid.channels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].path, "/dev/hidraw3");
    EXPECT_EQ(channels[1].path, "/dev/hidraw3");
    EXPECT_EQ(channels[0].usagePage, kReadUsagePage);
    EXPECT_EQ(channels[1].usagePage, kWriteUsagePage);
}

TEST(DeviceLinkDiscovery, UsageTwoOpensNoChannelButRemembersThePath) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw1", kReadUsagePage, 2, 9, 0)};
    DeviceLink link(hid);

    EXPECT_TRUE(link.open()); // the last collection examined is the mouse's
    EXPECT_EQ(link.devicePath(), "/dev/hidraw1");
    EXPECT_FALSE(link.readChannelOpen());
    EXPECT_FALSE(link.writeChannelOpen());
    EXPECT_TRUE(hid.channels().empty());
}

TEST(DeviceLinkDiscovery, AnotherVendorResetsConnected) {
    ScriptedBackend hid;
    // The mouse's read collection, then another vendor's interface: the write collection never
    // comes, so the result is that of the last interface examined.
    hid.listing = {mouseCollection("/dev/hidraw1", kReadUsagePage, 1, 9, 0),
                   hidInterface("/dev/hidraw2", 0x18F8, 0x1234, kWriteUsagePage, 1, 0, 9)};
    DeviceLink link(hid);

    EXPECT_FALSE(link.open());
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(link.devicePath(), "/dev/hidraw1");
    EXPECT_TRUE(link.readChannelOpen());
    EXPECT_FALSE(link.writeChannelOpen());
}

TEST(DeviceLinkDiscovery, NoInterfaceAtAll) {
    ScriptedBackend hid;
    DeviceLink link(hid);
    EXPECT_FALSE(link.open());
    EXPECT_FALSE(link.connected());
    EXPECT_EQ(link.devicePath(), "");
    std::uint8_t buffer[8];
    EXPECT_FALSE(link.readInput(buffer)); // at once: no read channel
    EXPECT_FALSE(link.writeFeature(std::vector<std::uint8_t>{7, 0x20, 0, 0}));
}

TEST(DeviceLinkDiscovery, OnlyTheFirstHundredInterfacesAreExamined) {
    ScriptedBackend hid;
    for (int i = 0; i < 100; ++i) {
        hid.listing.push_back(otherDevice("/dev/hidraw" + std::to_string(i)));
    }
    hid.listing.push_back(mouseCollection("/dev/hidraw100", kReadUsagePage, 1, 9, 0));
    hid.listing.push_back(mouseCollection("/dev/hidraw100", kWriteUsagePage, 1, 0, 9));
    DeviceLink link(hid);
    EXPECT_FALSE(link.open());
    EXPECT_TRUE(hid.channels().empty());
}

TEST(DeviceLinkDiscovery, AChannelThatCannotBeOpenedCountsAsTried) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw1", kReadUsagePage, 1, 9, 0),
                   mouseCollection("/dev/hidraw2", kWriteUsagePage, 1, 0, 9),
                   otherDevice("/dev/hidraw3")};
    hid.refused = {"/dev/hidraw2"};
    DeviceLink link(hid);

    EXPECT_TRUE(link.open()); // stopped at index 1 although its opening failed
    EXPECT_TRUE(link.readChannelOpen());
    EXPECT_FALSE(link.writeChannelOpen());
    EXPECT_EQ(link.channelError(ChannelMode::Read), "");
    EXPECT_EQ(link.channelError(ChannelMode::Write), "/dev/hidraw2: permission denied");
    EXPECT_FALSE(link.writeFeature(std::vector<std::uint8_t>{7, 0x20, 0, 0}));
}

// What riveloctl devices prints below the listing, and the reason riveloctl send gives.
TEST(DeviceLinkDiscovery, StatusSaysWhatIsMissing) {
    struct Case {
        const char* name;
        std::vector<HidInterfaceInfo> listing;
        std::set<std::string> refused;
        std::string status;
        std::string writeError;
    };
    const Case cases[] = {
        {"no mouse",
         {otherDevice("/dev/hidraw0")},
         {},
         "mouse: not found (vendor 18f8, product 0f99)",
         ""},
        {"the mouse without its vendor collections",
         {otherDevice("/dev/hidraw0"), mouseCollection("/dev/hidraw3", 0x0001, 0x0002, 7, 0)},
         {},
         "mouse: /dev/hidraw3, read channel not open, write channel not open\n"
         "  read channel: no collection 0xFF00/1 found\n"
         "  write channel: no collection 0xFF01/1 found",
         "no collection 0xFF01/1 found"},
        {"only the input collection",
         {mouseCollection("/dev/hidraw3", kReadUsagePage, 1, 9, 0)},
         {},
         "mouse: /dev/hidraw3, read channel open, write channel not open\n"
         "  write channel: no collection 0xFF01/1 found",
         "no collection 0xFF01/1 found"},
        {"no access",
         {mouseCollection("/dev/hidraw3", kReadUsagePage, 1, 9, 0),
          mouseCollection("/dev/hidraw3", kWriteUsagePage, 1, 0, 9)},
         {"/dev/hidraw3"},
         "mouse: /dev/hidraw3, read channel not open, write channel not open\n"
         "  read channel: /dev/hidraw3: permission denied\n"
         "  write channel: /dev/hidraw3: permission denied",
         "/dev/hidraw3: permission denied"},
        {"both open",
         {mouseCollection("/dev/hidraw3", kReadUsagePage, 1, 9, 0),
          mouseCollection("/dev/hidraw3", kWriteUsagePage, 1, 0, 9)},
         {},
         "mouse: /dev/hidraw3, both channels open",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend hid;
        hid.listing = c.listing;
        hid.refused = c.refused;
        DeviceLink link(hid);
        link.open();
        EXPECT_EQ(link.status(), c.status);
        EXPECT_EQ(link.channelError(ChannelMode::Write), c.writeError);
    }

    // A later discovery that no longer lists the mouse does not describe the old one.
    ScriptedBackend hid;
    hid.listing = cases[4].listing;
    DeviceLink link(hid);
    link.open();
    hid.listing.clear();
    link.open();
    EXPECT_EQ(link.status(), cases[0].status);
}

TEST(DeviceLinkDiscovery, ASecondDiscoveryClosesTheChannelsOfTheFirst) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw1", kReadUsagePage, 1, 9, 0),
                   mouseCollection("/dev/hidraw1", kWriteUsagePage, 1, 0, 9)};
    DeviceLink link(hid);
    ASSERT_TRUE(link.open());
    ASSERT_TRUE(link.open());

    const auto channels = hid.channels();
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_TRUE(channels[0].cancelled);
    EXPECT_TRUE(channels[1].cancelled);
    EXPECT_FALSE(channels[2].cancelled);
    EXPECT_FALSE(channels[3].cancelled);
}

TEST(DeviceLinkNotifications, MatchOnlyTheRememberedInterface) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw4", kReadUsagePage, 1, 9, 0),
                   mouseCollection("/dev/hidraw4", kWriteUsagePage, 1, 0, 9)};
    DeviceLink link(hid);
    ASSERT_TRUE(link.open());

    struct Case {
        DeviceNotification n;
        bool matches;
    };
    const Case cases[] = {
        {{DeviceEvent::Removed, "/dev/hidraw4"}, true},
        {{DeviceEvent::Added, "/dev/hidraw4"}, true},
        {{DeviceEvent::Removed, "/DEV/HIDRAW4"}, true},
        {{DeviceEvent::Removed, "/dev/hidraw5"}, false},
        {{DeviceEvent::Removed, "/dev/hidraw44"}, false},
        {{DeviceEvent::Removed, "/dev/hidraw"}, false},
        {{DeviceEvent::Removed, ""}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link.matchesNotification(c.n), c.matches) << c.n.path;
    }
}

TEST(DeviceLinkNotifications, RemovalAndArrival) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw4", kReadUsagePage, 1, 9, 0),
                   mouseCollection("/dev/hidraw4", kWriteUsagePage, 1, 0, 9)};
    DeviceLink link(hid);
    ASSERT_TRUE(link.open());

    // Another device going or coming: nothing changes.
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Removed, "/dev/hidraw5"}), LinkChange::None);
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Added, "/dev/hidraw5"}), LinkChange::None);
    // Arrival while connected: no new discovery.
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Added, "/dev/hidraw4"}), LinkChange::None);
    EXPECT_EQ(hid.enumerations, 1);
    EXPECT_TRUE(link.connected());

    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Removed, "/dev/HIDRAW4"}),
              LinkChange::Removed);
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.writeChannelOpen());

    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Added, "/dev/hidraw4"}),
              LinkChange::Reconnected);
    EXPECT_EQ(hid.enumerations, 2);
    EXPECT_TRUE(link.connected());
    EXPECT_TRUE(link.writeChannelOpen());
}

// A replug, a hub reset or another port brings the mouse back under other node names, one node
// at a time: every arrival while the mouse is not usable runs the discovery again, and only the
// one that finds both channels brings it back.
TEST(DeviceLinkNotifications, TheMouseComesBackUnderAnyPath) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw4", kReadUsagePage, 1, 9, 0),
                   mouseCollection("/dev/hidraw5", kWriteUsagePage, 1, 0, 9)};
    DeviceLink link(hid);
    ASSERT_TRUE(link.open());
    ASSERT_TRUE(link.usable());
    const std::string remembered = link.devicePath();

    hid.listing.clear();
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Removed, remembered}), LinkChange::Removed);
    // The mouse's other node goes too: that is no second removal.
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Removed, remembered}), LinkChange::None);
    EXPECT_FALSE(link.usable());

    // Another device arriving: the discovery finds no mouse.
    hid.listing = {otherDevice("/dev/hidraw2")};
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Added, "/dev/hidraw2"}), LinkChange::None);
    // The mouse's first node on another port: not usable yet.
    hid.listing.push_back(mouseCollection("/dev/hidraw8", kReadUsagePage, 1, 9, 0));
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Added, "/dev/hidraw8"}), LinkChange::None);
    EXPECT_FALSE(link.usable());
    // Its second node: back, on the new paths.
    hid.listing.push_back(mouseCollection("/dev/hidraw9", kWriteUsagePage, 1, 0, 9));
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Added, "/dev/hidraw9"}),
              LinkChange::Reconnected);
    EXPECT_TRUE(link.usable());
    EXPECT_EQ(link.devicePath(), "/dev/hidraw9");
    // Usable: arrivals cost no discovery.
    const int enumerations = hid.enumerations;
    EXPECT_EQ(link.onDeviceNotification({DeviceEvent::Added, "/dev/hidraw10"}), LinkChange::None);
    EXPECT_EQ(hid.enumerations, enumerations);
}

TEST(DeviceLinkWrite, ReportsArePaddedToTheFeatureLength) {
    struct Case {
        std::size_t featureLength;
        std::size_t written;
    };
    // 65 takes the long path past the link's small buffer; an unknown length (0) never cuts the
    // report.
    for (const Case c : {Case{9, 9}, Case{4, 4}, Case{65, 65}, Case{0, 4}}) {
        ScriptedBackend hid;
        hid.listing = {mouseCollection("/dev/hidraw1", kReadUsagePage, 1, 9, 0),
                       mouseCollection("/dev/hidraw1", kWriteUsagePage, 1, 0, c.featureLength)};
        DeviceLink link(hid);
        ASSERT_TRUE(link.open());
        EXPECT_TRUE(link.writeFeature(std::vector<std::uint8_t>{0x07, 0x09, 0x02, 0xC3}));

        const auto writes = hid.channels()[1].writes;
        ASSERT_EQ(writes.size(), 1u);
        const auto& w = writes[0];
        ASSERT_EQ(w.size(), c.written) << "L=" << c.featureLength;
        EXPECT_EQ((std::vector<std::uint8_t>(w.begin(), w.begin() + 4)),
                  (std::vector<std::uint8_t>{0x07, 0x09, 0x02, 0xC3}));
        EXPECT_TRUE(std::all_of(w.begin() + 4, w.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(DeviceLinkWrite, CloseDropsLaterReports) {
    ScriptedBackend hid;
    hid.listing = {mouseCollection("/dev/hidraw1", kReadUsagePage, 1, 9, 0),
                   mouseCollection("/dev/hidraw1", kWriteUsagePage, 1, 0, 9)};
    DeviceLink link(hid);
    ASSERT_TRUE(link.open());
    link.close();
    EXPECT_FALSE(link.connected());
    EXPECT_FALSE(link.writeFeature(std::vector<std::uint8_t>{7, 0x20, 0, 0}));
    EXPECT_TRUE(hid.channels()[1].writes.empty());
}

} // namespace
} // namespace rivelo
