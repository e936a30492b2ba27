// The hidraw nodes listed from sysfs beside hidapi's listing: any bus, no USB interface needed.
#include "device/device_link.h"
#include "device/report_descriptor.h"
#include "platform/hid/hidraw_nodes.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rivelo {
namespace {

std::string descriptorFixture(const std::string& name) {
    bool ok = false;
    const auto bytes =
        hexBytes(test::readFile(std::string(RIVELO_FIXTURES) + "/descriptors/" + name), &ok);
    EXPECT_TRUE(ok) << name;
    return std::string(bytes.begin(), bytes.end());
}

TEST(HidrawNodes, ParseHidId) {
    struct Case {
        const char* uevent;
        std::optional<HidId> id;
    };
    const Case cases[] = {
        {"DRIVER=hid-generic\nHID_ID=0006:000018F8:00000F99\nHID_NAME=Mouse\n",
         HidId{0x06, 0x18F8, 0x0F99}},
        {"HID_ID=0003:0000046d:0000c31c", HidId{0x03, 0x046D, 0xC31C}},
        {"HID_NAME=Mouse\nMODALIAS=hid:b0006g0001v000018F8p00000F99\n", std::nullopt},
        {"HID_ID=0006:000018F8\n", std::nullopt},
        {"HID_ID=0006:000118F8:00000F99\n", std::nullopt}, // vendor above 0xFFFF
        {"HID_ID=0006::00000F99\n", std::nullopt},
        {"HID_ID=zz06:000018F8:00000F99\n", std::nullopt},
        {"XHID_ID=0006:000018F8:00000F99\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto id = parseHidId(c.uevent);
        ASSERT_EQ(id.has_value(), c.id.has_value()) << c.uevent;
        if (id) {
            EXPECT_EQ(id->bus, c.id->bus) << c.uevent;
            EXPECT_EQ(id->vendorId, c.id->vendorId) << c.uevent;
            EXPECT_EQ(id->productId, c.id->productId) << c.uevent;
        }
    }
}

// A sysfs class folder with the nodes a machine with a virtual mouse shows: the mouse on bus 0x06
// is listed with its collections and report lengths, and the discovery finds both channels on it.
TEST(HidrawNodes, ListsTheNodesHidapiLeavesOut) {
    test::TempDir tmp;
    const std::filesystem::path sys = tmp.path() / "class" / "hidraw";
    auto node = [&](const std::string& name, const std::string& uevent,
                    const std::string& descriptor) {
        std::filesystem::create_directories(sys / name / "device");
        test::writeFile((sys / name / "device" / "uevent").string(), uevent);
        test::writeFile((sys / name / "device" / "report_descriptor").string(), descriptor);
    };
    // hidraw0 is a USB keyboard hidapi has listed already; hidraw3 has no HID_ID.
    node("hidraw0", "HID_ID=0003:0000046D:0000C31C\n", descriptorFixture("boot_keyboard.hex"));
    node("hidraw10", "HID_ID=0018:00000001:00000002\n", descriptorFixture("boot_mouse.hex"));
    node("hidraw1", "HID_ID=0006:000018F8:00000F99\nHID_NAME=Test Mouse\nHID_UNIQ=\n",
         descriptorFixture("gaming_mouse.hex"));
    node("hidraw3", "HID_NAME=broken\n", descriptorFixture("boot_mouse.hex"));
    node("hidraw2", "HID_ID=0005:00000001:00000003\n", descriptorFixture("boot_mouse.hex"));
    std::filesystem::create_directories(sys / "hidrawx");

    const auto list = listHidrawNodes(sys.string(), "/dev", {"/dev/hidraw0"});
    std::vector<std::string> paths;
    for (const auto& i : list) {
        paths.push_back(i.path);
    }
    const std::vector<std::string> expected{"/dev/hidraw1", "/dev/hidraw1", "/dev/hidraw1",
                                            "/dev/hidraw1", "/dev/hidraw1", "/dev/hidraw2",
                                            "/dev/hidraw10"};
    EXPECT_EQ(paths, expected);

    const DiscoveryPlan plan = planDiscovery(list);
    ASSERT_TRUE(plan.read && plan.write);
    EXPECT_EQ(plan.devicePath, "/dev/hidraw1");
    EXPECT_EQ(list[*plan.read].collection, 3);
    EXPECT_EQ(list[*plan.read].inputReportLength, 17u);
    EXPECT_EQ(list[*plan.write].collection, 4);
    EXPECT_EQ(list[*plan.write].featureReportLength, 33u);
    EXPECT_FALSE(list[*plan.write].accessible); // no such device node here

    EXPECT_TRUE(listHidrawNodes((tmp.path() / "missing").string(), "/dev", {}).empty());
}

} // namespace
} // namespace rivelo
