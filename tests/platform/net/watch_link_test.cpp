// The watch link's local socket: a companion joins and leaves, dictionaries go both ways, and a
// companion that sends something else is dropped without harming the next one.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/xdg_dirs.h"
#include "platform/net/link_test_support.h"
#include "platform/net/unix_watch_link.h"
#include "support/test_env.h"

namespace net {
namespace {

using linktest::EventLog;

// A companion speaking the wire by hand.
class RawCompanion {
public:
    // Connects and, with `join`, says so and waits for the meter to take it.
    explicit RawCompanion(const std::filesystem::path& path, bool join = true) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The path and its closing zero have to fit into sun_path, which holds 108 bytes on Linux.
        std::strcpy(a.sun_path, path.c_str());
        connected_ = ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        // Receiving gives up after 200 ms, so the loops below come round to check their own
        // deadline even when the meter sends nothing.
        timeval tv{0, 200 * 1000};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (!connected_ || !join) return;
        sendBytes(frame(R"({"join":true})"));
        // An optional without a value equals no string, so a closed connection or a missing answer
        // leaves joined_ false.
        joined_ = readFrame() == R"({"joined":true})";
    }
    bool connected() const { return connected_; }
    bool joined() const { return joined_; }
    // MSG_NOSIGNAL matters because the meter may have closed already: the send then fails with an
    // error instead of a signal that would end the test program.
    void sendBytes(const std::string& b) { ::send(fd_.get(), b.data(), b.size(), MSG_NOSIGNAL); }
    // Returns the next frame's body, or nothing if the meter closed the connection or the time
    // limit passed.
    std::optional<std::string> readFrame() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(linktest::kWaitLimit);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            // The reader is asked before the socket, since one receive can bring two frames; the
            // second is then handed out by the next call without waiting for more bytes.
            if (auto body = reader_.next()) return body;
            const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
            if (n == 0) return std::nullopt;
            if (n > 0) reader_.feed(buffer, static_cast<size_t>(n));
        }
        return std::nullopt;
    }
    // Throws away whatever still arrives and waits for the end of the stream.
    bool closedByMeter() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(linktest::kWaitLimit);
        char buffer[256];
        while (std::chrono::steady_clock::now() < end) {
            const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
            // A timeout or an interruption means the connection is still open. Other errors, such
            // as a reset, count as closed just like an orderly end.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
        }
        return false;
    }

private:
    Fd fd_;
    bool connected_ = false;
    bool joined_ = false;
    FrameReader reader_{1 << 16};
};

class WatchLinkTest : public ::testing::Test {
protected:
    // The socket lies one folder down, in "run". Tests that put something at the path before a
    // link is opened make that folder themselves.
    std::filesystem::path path = testenv::freshDir("watch") / "run" / "watch.sock";
    EventLog log;

    // Every link opened in a test writes to the one log, so counts there cover all of them. The
    // callbacks point at the fixture, which outlives the links held by the test bodies.
    std::unique_ptr<UnixWatchLink> open() {
        WatchEvents e;
        e.pairing = [this](bool joined) { log.add(joined ? "joined" : "left"); };
        e.received = [this](const Json& m) { log.add(m.dump()); };
        return std::make_unique<UnixWatchLink>(path, e);
    }
};

TEST_F(WatchLinkTest, ACompanionJoinsExchangesDictionariesAndLeaves) {
    auto link = open();
    ASSERT_TRUE(link->listening());
    EXPECT_FALSE(link->paired());
    EXPECT_FALSE(link->send({{"start", true}})) << "nobody to send to";
    {
        RawCompanion watch(path);
        ASSERT_TRUE(watch.joined());
        // joined() shows only that the reply reached the companion; the log line shows that the
        // link's user was told too.
        ASSERT_TRUE(log.waitFor("joined"));
        EXPECT_TRUE(link->paired());
        watch.sendBytes(frame(R"({"command":"start"})"));
        EXPECT_TRUE(log.waitFor(R"({"command":"start"})"));
        ASSERT_TRUE(link->send({{"start", true}}));
        ASSERT_TRUE(link->send({{"speedVal", 42.5}}));
        // Two sends must come out as two separate frames in the order they were sent.
        EXPECT_EQ(watch.readFrame(), R"({"start":true})");
        EXPECT_EQ(watch.readFrame(), R"({"speedVal":42.5})");
    }
    EXPECT_TRUE(log.waitFor("left"));
    EXPECT_FALSE(link->paired());
    // The folder holding the socket is private to the user.
    EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// The second companion asks to join properly, so it is turned away only because the place is
// taken. The first must still be served afterwards.
TEST_F(WatchLinkTest, ASecondCompanionIsTurnedAwayWhileTheFirstStays) {
    auto link = open();
    RawCompanion first(path);
    ASSERT_TRUE(log.waitFor("joined"));
    RawCompanion second(path);
    EXPECT_TRUE(second.closedByMeter());
    ASSERT_TRUE(link->send({{"speedVal", 3}}));
    EXPECT_EQ(first.readFrame(), R"({"speedVal":3})");
    EXPECT_EQ(log.count("joined"), 1u);
}

TEST_F(WatchLinkTest, ACompanionSendingAnythingButDictionariesIsDropped) {
    auto link = open();
    // All but the last are well-formed frames with a bad body. The array and the number are valid
    // JSON, so they test the demand for a dictionary; the last is a header without a body.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", frame("start")},
        {"an array", frame(R"(["command","start"])")},
        {"a number", frame("42")},
        {"not UTF-8", frame("{\"command\":\"st\xff\"}")},
        {"over 4 KiB", frame(R"({"command":")" + std::string(5000, 'x') + R"("})")},
        {"a huge frame announced", std::string("\x7f\xff\xff\xff", 4)},
    };
    // The log keeps growing over the rounds, so each one waits for its own occurrence: the third
    // companion for the third "joined" and the third "left".
    size_t round = 0;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ++round;
        qlog::Capture capture;
        // That a new companion can join in each round also shows that the dropped one gave its
        // place back.
        RawCompanion bad(path);
        ASSERT_TRUE(bad.joined());
        ASSERT_TRUE(log.waitFor("joined", round));
        bad.sendBytes(bytes);
        EXPECT_TRUE(bad.closedByMeter());
        EXPECT_TRUE(log.waitFor("left", round));
        EXPECT_TRUE(capture.contains("companion dropped"));
    }
    RawCompanion good(path);
    ASSERT_TRUE(log.waitFor("joined", round + 1));
    good.sendBytes(frame(R"({"command":"start"})"));
    EXPECT_TRUE(log.waitFor(R"({"command":"start"})"));
    EXPECT_EQ(log.count(R"({"command":"start"})"), 1u) << "nothing from the dropped companions got through";
}

// Tells two situations at the same path apart: a socket with a listening meter behind it, and a
// file with nobody listening.
TEST_F(WatchLinkTest, AStaleSocketIsReplacedButALiveOneIsLeftAlone) {
    {
        auto first = open();
        ASSERT_TRUE(first->listening());
        auto second = open();
        EXPECT_FALSE(second->listening()) << "another meter listens there";
        // The second link must not have removed or replaced the socket file, or this companion
        // could not reach the first.
        RawCompanion watch(path);
        EXPECT_TRUE(log.waitFor("joined"));
    }
    // A socket file left behind by a program that ended without cleaning up.
    Fd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    // The bind works only if the path is free, so it also shows that the first link took its
    // socket file away. Nothing ever listens on this socket, and connecting to it is refused.
    ASSERT_EQ(::bind(stale.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    auto link = open();
    EXPECT_TRUE(link->listening());
    RawCompanion watch(path);
    EXPECT_TRUE(log.waitFor("joined", 2));
}

// Puts something unsuitable in the folder's place for each case. The link must then not listen,
// must say so in the log and must leave what it found as it was.
TEST_F(WatchLinkTest, TheSocketFolderMustBeTheUsersOwn) {
    const auto base = path.parent_path().parent_path();
    const auto folder = path.parent_path();
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a link to a folder",
         [&] {
             std::filesystem::create_directories(base / "elsewhere");
             // The target gets the permissions a good folder would have, so that being a link is
             // the only thing wrong with it.
             std::filesystem::permissions(base / "elsewhere", std::filesystem::perms::owner_all);
             std::filesystem::create_directory_symlink(base / "elsewhere", folder);
         }},
        {"a folder others may enter", [&] { ::mkdir(folder.c_str(), 0755); ::chmod(folder.c_str(), 0755); }},
        {"a file", [&] { std::ofstream(folder) << "x"; }},
        {"another user's folder",
         [&] {
             ::mkdir(folder.c_str(), 0700);
             if (::geteuid() == 0) [[maybe_unused]] const int r = ::chown(folder.c_str(), 65534, 65534);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's folder" && ::geteuid() != 0) continue;  // needs root to make
        // Clears away what the case before left, so each starts from an empty base.
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        c.make();
        // stat follows links, so in the first case the modes compared are those of the folder the
        // link leads to.
        struct stat before {};
        ::stat(folder.c_str(), &before);
        qlog::Capture capture;
        auto link = open();
        EXPECT_FALSE(link->listening());
        EXPECT_TRUE(capture.contains("is not used")) << capture.text();
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::exists(base / "elsewhere" / "watch.sock", ec)) << "made through the link";
        struct stat after {};
        ::stat(folder.c_str(), &after);
        EXPECT_EQ(before.st_mode, after.st_mode) << "a folder that is there is not changed";
    }
    // Without a runtime folder of the session, the socket goes to one of this user's own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied before the variable is removed, because the pointer from getenv need not stay valid
    // after that. It is put back below only if it was set.
    const std::string saved = runtime != nullptr ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    const auto fallback = defaultWatchSocketPath();
    if (runtime != nullptr) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(fallback.parent_path().filename(), "quorvex-" + std::to_string(::geteuid()));
}

TEST_F(WatchLinkTest, AFrozenMeterIsNotWaitedFor) {
    ASSERT_EQ(xdg::makePrivateDir(path.parent_path()), "");
    // A meter that listens and never accepts, its queue of connections full.
    Fd frozen(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(::bind(frozen.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(frozen.get(), 0), 0);
    std::vector<Fd> queued;
    // The sockets do not block, so connect fails once the queue is full and the loop stops there;
    // 100 is just an upper bound. Keeping the sockets in queued holds their places.
    for (int i = 0; i < 100; ++i) {
        Fd c(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
        if (::connect(c.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) break;
        queued.push_back(std::move(c));
    }
    EventLog done;
    std::unique_ptr<UnixWatchLink> link;
    // Opening runs in a thread of its own so that a hang shows as a failed wait and does not stop
    // the whole test.
    std::thread opener([&] {
        link = open();
        done.add("opened");
    });
    const bool returned = done.waitFor("opened");
    if (!returned) frozen.reset();  // lets a waiting probe go, so the test can end
    // link is written by the other thread and may be read only after this join.
    opener.join();
    EXPECT_TRUE(returned) << "opening the link waited on the frozen meter";
    EXPECT_FALSE(link->listening()) << "a live meter's socket is left alone";
}

// A plain file at the socket's own path is replaced, unlike one in the place of its folder, which
// is refused.
TEST_F(WatchLinkTest, AStrayFileAtThePathIsReplaced) {
    ASSERT_EQ(xdg::makePrivateDir(path.parent_path()), "");
    std::ofstream(path) << "left behind";
    auto link = open();
    EXPECT_TRUE(link->listening());
    RawCompanion watch(path);
    EXPECT_TRUE(watch.joined());
    EXPECT_TRUE(log.waitFor("joined"));
}

TEST_F(WatchLinkTest, OnlyAConnectionThatJoinsIsACompanion) {
    auto link = open();
    // Another meter's look at whether one is there, and a program that skips the join.
    auto second = open();
    EXPECT_FALSE(second->listening());
    RawCompanion rude(path, false);
    rude.sendBytes(frame(R"({"command":"start"})"));
    EXPECT_TRUE(rude.closedByMeter());
    RawCompanion watch(path);
    ASSERT_TRUE(watch.joined());
    watch.sendBytes(frame(R"({"command":"start"})"));
    ASSERT_TRUE(log.waitFor(R"({"command":"start"})"));
    // The whole log is compared: neither the second link's look nor the program that skipped the
    // join may leave a line, not even a "left".
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"joined", R"({"command":"start"})"}));
    EXPECT_TRUE(link->paired());
}

TEST_F(WatchLinkTest, AProgramOfAnotherUserIsTurnedAway) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    auto link = open();
    ASSERT_TRUE(link->listening());
    // The child reaches the socket with root's file access but another user's identity.
    const pid_t child = ::fork();
    if (child == 0) {
        // The saved id stays 0, which is what permits the setfsuid call after it. Exit code 3
        // keeps a failed setup apart from the two real outcomes.
        if (::setresuid(65534, 65534, 0) != 0) ::_exit(3);
        ::setfsuid(0);
        RawCompanion other(path);
        ::_exit(other.joined() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 1 means the meter did not take the child as a companion, 0 that it did. The parent's own
    // companion must still get in afterwards.
    EXPECT_EQ(WEXITSTATUS(status), 1) << "taken as a companion";
    RawCompanion own(path);
    EXPECT_TRUE(own.joined());
    ASSERT_TRUE(log.waitFor("joined"));
    EXPECT_EQ(log.count("joined"), 1u);
}

}  // namespace
}  // namespace net
