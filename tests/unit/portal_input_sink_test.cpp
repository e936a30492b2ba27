// The portal input sink against a stand-in portal: asked at the first press and not before, at
// most once per run for an answer; nothing waits for the consent dialog (events meanwhile are
// dropped); the restore token kept 0600 and replaced by each new one; everything pressed released.
#include "platform/fs/durable_file_store.h"
#include "platform/input/portal_input_sink.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rivelo {
namespace {

using platform::PortalInputSink;
using platform::PortalState;
using Outcome = RemoteDesktopPortal::Outcome;

// What the sink asked of the portal, shared with the test after the sink took the portal.
struct PortalLog {
    std::vector<std::string> offeredTokens; // one per start()
    std::vector<std::string> events;        // "key 30 down", "button 272 up"
    RemoteDesktopPortal::Done pending;      // the answer the portal still owes
    std::function<void()> closed;
    bool closedByUs = false;
    // Answered inside start() itself when set.
    std::optional<RemoteDesktopPortal::Answer> answerAtOnce;
};

class StandInPortal final : public RemoteDesktopPortal {
public:
    explicit StandInPortal(std::shared_ptr<PortalLog> log) : log_(std::move(log)) {}
    bool available() override { return true; }
    void start(const std::string& token, Done done) override {
        log_->offeredTokens.push_back(token);
        if (log_->answerAtOnce) {
            done(*log_->answerAtOnce);
        } else {
            log_->pending = std::move(done);
        }
    }
    void onClosed(std::function<void()> closed) override { log_->closed = std::move(closed); }
    void keyboardKeycode(int key, bool down) override {
        log_->events.push_back("key " + std::to_string(key) + (down ? " down" : " up"));
    }
    void pointerButton(int button, bool down) override {
        log_->events.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
    }
    void close() override { log_->closedByUs = true; }

private:
    std::shared_ptr<PortalLog> log_;
};

class PortalSink : public ::testing::Test {
protected:
    std::unique_ptr<PortalInputSink> makeSink() {
        log = std::make_shared<PortalLog>();
        told.clear();
        return std::make_unique<PortalInputSink>(
            std::make_unique<StandInPortal>(log), store, tokenPath, PortalInputSink::Layout{},
            [this](PortalState s, const std::string&) { told.push_back(s); });
    }
    void answer(Outcome outcome, std::string token = {}) {
        ASSERT_TRUE(log->pending) << "the portal was not asked";
        std::exchange(log->pending, {})({outcome, std::move(token), {}});
    }
    static unsigned modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    test::TempDir dir;
    platform::DurableFileStore store;
    std::string tokenPath = dir.file("remote-desktop-token");
    std::shared_ptr<PortalLog> log;
    std::vector<PortalState> told;
};

TEST_F(PortalSink, AskedAtTheFirstPressOnlyAndNothingWaitsForTheDialog) {
    auto sink = makeSink();
    EXPECT_TRUE(log->offeredTokens.empty()) << "asked at start";
    EXPECT_EQ(sink->state(), PortalState::Unasked);

    // The dialog is up: this press and everything after it until the answer are dropped.
    sink->key('A', true);
    sink->key('A', false);
    sink->mouseButton(MouseButton::Left, true);
    sink->mouseButton(MouseButton::Left, false);
    EXPECT_EQ(sink->state(), PortalState::Asking);
    EXPECT_EQ(log->offeredTokens, std::vector<std::string>{""});
    EXPECT_TRUE(log->events.empty());

    answer(Outcome::Granted, "token-1");
    EXPECT_EQ(sink->state(), PortalState::Ready);
    sink->key('A', true);
    sink->key('A', false);
    sink->key(0x0D, true); // Enter
    sink->key(0x0D, false);
    sink->mouseButton(MouseButton::Right, true);
    sink->mouseButton(MouseButton::Right, false);
    EXPECT_EQ(log->events,
              (std::vector<std::string>{"key 30 down", "key 30 up", "key 28 down", "key 28 up",
                                        "button 273 down", "button 273 up"}));
    EXPECT_EQ(log->offeredTokens.size(), 1u) << "asked again";
    EXPECT_EQ(told, (std::vector<PortalState>{PortalState::Asking, PortalState::Ready}));
}

TEST_F(PortalSink, TheTokenIsKeptPrivateAndEachNewOneReplacesIt) {
    {
        auto sink = makeSink();
        sink->key('A', true);
        answer(Outcome::Granted, "token-1");
    }
    EXPECT_EQ(test::readFile(tokenPath), "token-1\n");
    EXPECT_EQ(modeOf(tokenPath), 0600u);
    {
        auto sink = makeSink();
        sink->key('A', true);
        EXPECT_EQ(log->offeredTokens, std::vector<std::string>{"token-1"});
        answer(Outcome::Granted, "token-2");
    }
    EXPECT_EQ(test::readFile(tokenPath), "token-2\n");
    // A file left readable by others is made private at the next write.
    ASSERT_EQ(::chmod(tokenPath.c_str(), 0644), 0);
    {
        auto sink = makeSink();
        sink->key('A', true);
        EXPECT_EQ(log->offeredTokens, std::vector<std::string>{"token-2"});
        answer(Outcome::Granted, ""); // the portal keeps nothing: the spent token goes
    }
    EXPECT_EQ(test::readFile(tokenPath), "");
    EXPECT_EQ(modeOf(tokenPath), 0600u);
    auto sink = makeSink();
    sink->key('A', true);
    EXPECT_EQ(log->offeredTokens, std::vector<std::string>{""});
}

TEST_F(PortalSink, AStoredTokenThatIsNoTokenIsNotOffered) {
    const std::string cases[] = {"", "\n", "two words\n", std::string("bin\0ary", 7),
                                 std::string(PortalInputSink::kMaxTokenBytes + 1, 'x')};
    for (const auto& bytes : cases) {
        test::writeFile(tokenPath, bytes);
        auto sink = makeSink();
        sink->key('A', true);
        EXPECT_EQ(log->offeredTokens, std::vector<std::string>{""}) << bytes.size();
    }
    ASSERT_TRUE(std::filesystem::remove(tokenPath));
    ASSERT_TRUE(std::filesystem::create_directory(tokenPath)); // a folder: no token, no crash
    auto sink = makeSink();
    sink->key('A', true);
    EXPECT_EQ(log->offeredTokens, std::vector<std::string>{""});
    answer(Outcome::Granted, "token-3");
    EXPECT_EQ(sink->state(), PortalState::Ready);
}

TEST_F(PortalSink, ARefusalOrAFailureIsRememberedAndToldOnce) {
    for (const auto& [outcome, state] : {std::pair{Outcome::Refused, PortalState::Refused},
                                         std::pair{Outcome::Failed, PortalState::Failed}}) {
        test::writeFile(tokenPath, "kept\n");
        auto sink = makeSink();
        sink->key('A', true);
        answer(outcome);
        for (int i = 0; i < 50; ++i) {
            sink->key('A', true);
            sink->key('A', false);
            sink->mouseButton(MouseButton::Left, true);
        }
        EXPECT_EQ(sink->state(), state);
        EXPECT_EQ(log->offeredTokens.size(), 1u) << "asked again after the answer";
        EXPECT_TRUE(log->events.empty());
        EXPECT_EQ(told, (std::vector<PortalState>{PortalState::Asking, state}));
        EXPECT_EQ(test::readFile(tokenPath), "kept\n");
    }
}

TEST_F(PortalSink, AnAnswerGivenInsideTheAskIsTaken) {
    auto sink = makeSink();
    log->answerAtOnce = RemoteDesktopPortal::Answer{Outcome::Granted, "at-once", {}};
    sink->key('B', true);
    // The press that asked is dropped even then: the rule does not depend on the portal's speed.
    EXPECT_TRUE(log->events.empty());
    EXPECT_EQ(sink->state(), PortalState::Ready);
    sink->key('B', true);
    EXPECT_EQ(log->events, std::vector<std::string>{"key 48 down"});
}

TEST_F(PortalSink, EverythingPressedIsReleasedOnceAndOnlyThat) {
    auto sink = makeSink();
    sink->key(0x10, true); // Shift, pressed while asking: dropped, and so is its release
    answer(Outcome::Granted, "t");
    sink->key('A', true);
    sink->key(0x11, true); // Control
    sink->mouseButton(MouseButton::Middle, true);
    sink->key(0x10, false);
    EXPECT_EQ(log->events,
              (std::vector<std::string>{"key 30 down", "key 29 down", "button 274 down"}));
    log->events.clear();
    sink->releaseAll();
    EXPECT_EQ(log->events, (std::vector<std::string>{"key 29 up", "key 30 up", "button 274 up"}));
    log->events.clear();
    sink->releaseAll();
    sink->key('A', false);
    EXPECT_TRUE(log->events.empty()) << "released twice";

    // The end of the sink releases what is still down and closes the session.
    sink->key('Z', true);
    log->events.clear();
    auto keep = log;
    sink.reset();
    EXPECT_EQ(keep->events, std::vector<std::string>{"key 44 up"});
    EXPECT_TRUE(keep->closedByUs);
}

TEST_F(PortalSink, AReleaseGoesToTheKeyThatWasPressed) {
    // The layout changes between a press and its release: the release follows the press.
    int calls = 0;
    const vk::LayoutKey german[] = {{21, 0x7a, 0x5a}, {44, 0x79, 0x59}}; // Z and Y swapped
    log = std::make_shared<PortalLog>();
    PortalInputSink sink(std::make_unique<StandInPortal>(log), store, tokenPath, [&] {
        return ++calls == 1 ? vk::KeyLayout(german) : vk::KeyLayout::usPlaces();
    });
    sink.key('Z', true); // asks
    std::exchange(log->pending, {})({Outcome::Granted, "t", {}});
    calls = 0;
    sink.key('Z', true);
    sink.key('Z', false);
    EXPECT_EQ(log->events, (std::vector<std::string>{"key 21 down", "key 21 up"}));
}

TEST_F(PortalSink, ASessionTheDesktopEndsIsAskedForAgainAtTheNextPress) {
    auto sink = makeSink();
    sink->key('A', true);
    answer(Outcome::Granted, "token-1");
    sink->key('A', true);
    log->closed();
    EXPECT_EQ(sink->state(), PortalState::Unasked);
    log->events.clear();
    sink->key('A', false); // the desktop let go of it with the session
    EXPECT_TRUE(log->events.empty());
    sink->key('A', true);
    EXPECT_EQ(log->offeredTokens, (std::vector<std::string>{"", "token-1"}));
    answer(Outcome::Granted, "token-2");
    sink->key('A', true);
    EXPECT_EQ(log->events, std::vector<std::string>{"key 30 down"});
    EXPECT_EQ(test::readFile(tokenPath), "token-2\n");
}

} // namespace
} // namespace rivelo
