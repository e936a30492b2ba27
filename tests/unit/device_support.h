/*
 * Lets a test run link code without a mouse. The test fills listing and refused, the code under
 * test enumerates and opens, and channels() then tells which paths were opened, in which mode,
 * with which bytes and whether they were cancelled. Each channel shares its log with the backend,
 * so the record stays after the channel is gone. The channels also borrow the backend's mutex by
 * reference, so the backend must outlive every channel it gave out. A test reaches listing,
 * refused and enumerations without that lock, so it should touch them only while no other thread
 * uses the backend.
 */
#pragma once
// A scripted HID backend: a fixed listing of collections and channels that record what they get.
#include "device/device_link.h"
#include "ports/hid_backend.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rivelo::test {

inline HidInterfaceInfo hidInterface(std::string path, std::uint16_t vendor, std::uint16_t product,
                                     std::uint16_t usagePage, std::uint16_t usage,
                                     std::size_t input = 0, std::size_t feature = 0) {
    // Fields not set below keep the defaults of HidInterfaceInfo.
    HidInterfaceInfo i;
    i.path = std::move(path);
    i.vendorId = vendor;
    i.productId = product;
    i.usagePage = usagePage;
    i.usage = usage;
    i.inputReportLength = input;
    i.featureReportLength = feature;
    return i;
}

inline HidInterfaceInfo mouseCollection(std::string path, std::uint16_t usagePage,
                                        std::uint16_t usage, std::size_t input = 0,
                                        std::size_t feature = 0) {
    return hidInterface(std::move(path), kMouseVendorId, kMouseProductId, usagePage, usage, input,
                        feature);
}

inline HidInterfaceInfo otherDevice(std::string path) {
    return hidInterface(std::move(path), 0x046D, 0xC077, 0x0001, 0x0002, 5, 0);
}

class ScriptedBackend final : public HidBackend {
public:
    struct ChannelLog {
        std::string path;
        std::uint16_t usagePage = 0;
        ChannelMode mode = ChannelMode::Read;
        std::vector<std::vector<std::uint8_t>> writes;
        bool cancelled = false;
    };

    std::vector<HidInterfaceInfo> listing;
    std::set<std::string> refused; // paths whose opening fails
    int enumerations = 0;

    std::vector<HidInterfaceInfo> enumerate() override {
        std::lock_guard lock(mu_);
        ++enumerations;
        return listing;
    }

    std::unique_ptr<HidChannel> open(const HidInterfaceInfo& iface, ChannelMode mode,
                                     std::string* error) override {
        std::lock_guard lock(mu_);
        // A refused path returns before a log is made, so channels() holds successful opens only,
        // in the order they happened.
        if (refused.count(iface.path) != 0) {
            if (error) {
                *error = "permission denied";
            }
            return nullptr;
        }
        auto log = std::make_shared<ChannelLog>();
        log->path = iface.path;
        log->usagePage = iface.usagePage;
        log->mode = mode;
        channels_.push_back(log);
        return std::make_unique<Channel>(log, mu_);
    }

    // Copies the logs under the lock, so a test can inspect them while another thread still
    // writes.
    std::vector<ChannelLog> channels() {
        std::lock_guard lock(mu_);
        std::vector<ChannelLog> out;
        for (const auto& c : channels_) {
            out.push_back(*c);
        }
        return out;
    }

private:
    class Channel final : public HidChannel {
    public:
        Channel(std::shared_ptr<ChannelLog> log, std::mutex& mu) : log_(std::move(log)), mu_(mu) {}
        bool writeFeature(std::span<const std::uint8_t> report) override {
            std::lock_guard lock(mu_);
            // A write after cancel() fails and leaves no trace in writes.
            if (log_->cancelled) {
                return false;
            }
            log_->writes.emplace_back(report.begin(), report.end());
            return true;
        }
        // Fails at once instead of waiting, so a thread that loops on reads ends straight away.
        std::optional<std::size_t> readInput(std::span<std::uint8_t>) override {
            return std::nullopt;
        }
        void cancel() override {
            std::lock_guard lock(mu_);
            log_->cancelled = true;
        }

    private:
        std::shared_ptr<ChannelLog> log_;
        std::mutex& mu_;
    };

    std::mutex mu_;
    std::vector<std::shared_ptr<ChannelLog>> channels_;
};

} // namespace rivelo::test
