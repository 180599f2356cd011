// Hostile peers on loopback: each does what a broken or misbehaving program on the same network
// could, and the link must keep serving the good peers.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/resource.h>

#include "platform/core/log.h"
#include "platform/net/datagrams.h"
#include "platform/net/io_loop.h"
#include "platform/net/json.h"
#include "platform/net/peer_link_fixture.h"
#include "support/test_env.h"

namespace net {
namespace {

using linktest::inviteFrame;
using linktest::RawPeer;
using linktest::uidOf;

// Builds the JSON text of a beacon from values the caller picks freely, so a test can claim
// another peer's uid or port. With `advertising` false it is the goodbye form, which the
// forged-beacon test sends for a peer that is still there.
std::string beacon(const std::string& name, const std::string& uid, int port, bool advertising = true) {
    return Json{{"service", "quorvex"}, {"name", name}, {"uid", uid}, {"port", port}, {"advertising", advertising}}.dump();
}

// Port 0 lets the kernel choose a free port, which `portOf` then reads. If the address cannot be
// bound the returned Fd is empty, so a caller using an address that may not exist checks `valid()`
// first.
Fd udpSocketAt(const std::string& host, uint16_t port) {
    Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    const auto at = ipv4Address(host, port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*at), sizeof *at) != 0) fd.reset();
    // A blocked `recv` gives up after 200 ms, which lets `receiveDatagram` look at its deadline
    // between tries.
    timeval tv{0, 200 * 1000};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// The result of `sendto` is not looked at: a test learns that a datagram arrived from what the
// link reports, often by sending a marker after it.
void sendFrom(const Fd& fd, uint16_t port, const std::string& bytes, const std::string& host = "127.0.0.1") {
    const auto to = ipv4Address(host, port);
    ::sendto(fd.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
}

// The next datagram at `fd`, within the limit.
std::optional<std::string> receiveDatagram(const Fd& fd) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(linktest::kWaitLimit);
    // Larger than any UDP payload, so a datagram is never cut short.
    char buffer[65536];
    while (std::chrono::steady_clock::now() < end) {
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        // Zero is an empty datagram and counts as received. A negative result, such as the
        // socket's 200 ms timeout, leads to another try until the deadline.
        if (n >= 0) return std::string(buffer, static_cast<size_t>(n));
    }
    return std::nullopt;
}

// Adds to the link fixture a peer driven by hand over a raw connection, so that a test decides
// each frame it sends, when it reads and when it falls silent.
class PeerLinkAttackTest : public PeerLinkTest {
protected:
    // A hand-made peer taken into the meter's session; returns the acceptance's fields.
    Json join(RawPeer& raw, const std::string& name, const std::string& uid, int udp = 9, const std::string& key = {}) {
        EXPECT_TRUE(raw.connected());
        // An empty `key` leaves the field out of the invitation altogether, see `inviteFrame`.
        raw.sendFrame(inviteFrame(name, uid, udp, key));
        const auto accepted = raw.readFrame();
        EXPECT_TRUE(accepted && accepted->size() > 1 && (*accepted)[0] == 'c');
        // Failed expectations do not stop this helper, so a missing or bare frame gives an empty
        // object and the caller finds the fields absent.
        if (!accepted || accepted->size() < 2) return Json::object();
        return parseJson(accepted->substr(1), 4096).value_or(Json::object());
    }
};

// One peer writes small frames without pause from its own thread while a good pair talks. Messages
// must get through in both directions before the flood ends, and the good session must survive it.
TEST_F(PeerLinkAttackTest, APeerSendingNonstopCannotHoldUpTheLink) {
    Side meter, camera;
    connectPair(meter, camera);
    RawPeer flood(meter.link->sessionPort());
    join(flood, "Flood", uidOf(1));
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        std::string burst;
        // The burst is built once, so the sending loop spends its time writing and not putting
        // strings together.
        for (int i = 0; i < 10000; ++i) burst += frame("k");
        while (!stop.load()) flood.sendBytes(burst);
    });
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(camera.link->send("ping#" + std::to_string(i), SendMode::reliable));
    // Waiting for the last of the 100 numbered messages, ping#99, while the flood is still
    // running.
    const bool all = meter.log.waitFor("from RemoteCam: ping#99");
    ASSERT_TRUE(meter.link->send("pong", SendMode::reliable));
    const bool answered = camera.log.waitFor("from SpeedM: pong");
    stop = true;
    sender.join();
    EXPECT_TRUE(all) << "the busy peer held up the good one";
    EXPECT_TRUE(answered);
    EXPECT_FALSE(camera.log.has("state SpeedM notConnected"));
}

// Connections that are stuck before joining must not use up what a real camera needs to get in.
// The meter keeps each invitation unanswered, so the test itself decides which one to accept, and
// when.
TEST_F(PeerLinkAttackTest, ConnectionsThatNeverFinishCannotKeepTheCameraOut) {
    Side meter, camera;
    meter.acceptInvitations = -1;
    open(meter, "SpeedM");
    advertise(meter, "SpeedM");
    // Ten connections: half ask and are never answered, half never say anything.
    std::vector<std::unique_ptr<RawPeer>> raws;
    for (int i = 0; i < 10; ++i) {
        raws.push_back(std::make_unique<RawPeer>(meter.link->sessionPort()));
        // Even turns send an invitation under the camera's own name with uids 1, 3, 5, 7 and 9;
        // odd turns only connect.
        if (i % 2 == 0) raws.back()->sendFrame(inviteFrame("RemoteCam", uidOf(i + 1), 9));
    }
    open(camera, "RemoteCam");
    camera.link->startBrowsing();
    ASSERT_TRUE(camera.log.waitFor("found SpeedM"));
    // The name cannot tell the camera from the five made-up askers, so its invitation is picked
    // out by uid.
    const PeerId self = camera.link->self();
    camera.link->invite(camera.foundPeer("SpeedM"), 5.0);
    ASSERT_TRUE(linktest::eventually([&] {
        // The invitation callback fills `kept` and `keptFrom` under this mutex. The two run in
        // step, so index i is the answer for the peer at index i.
        std::lock_guard lock(meter.mutex);
        for (size_t i = 0; i < meter.kept.size(); ++i)
            if (meter.keptFrom[i].uid == self.uid) {
                meter.kept[i](true);
                return true;
            }
        return false;
    })) << "the camera's invitation never reached the meter";
    EXPECT_TRUE(camera.log.waitFor("state SpeedM connected"));
}

// Uses up the process's descriptors, lets a connection arrive, then frees them. The link must say
// that it is waiting and later take that same connection.
TEST_F(PeerLinkAttackTest, OutOfDescriptorsTheLinkWaitsAndThenAcceptsAgain) {
    Side meter;
    open(meter, "SpeedM");
    advertise(meter, "SpeedM");
    qlog::Capture log;
    // Made before the limit drops, because `socket` needs a free descriptor and `connect` does
    // not.
    Fd client(::socket(AF_INET, SOCK_STREAM, 0));
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // The limit is one above the highest number allowed: with 12 as the highest open descriptor it
    // becomes 13, and 0 to 12 stay usable. Gaps below it are filled next.
    low.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<Fd> fillers;  // the free numbers below the limit: no descriptor more for this process
    // Duplicates descriptor 0 until `dup` fails, which means no number is left. Each copy is owned
    // by an Fd, so clearing the vector closes them all.
    for (int fd; (fd = ::dup(0)) >= 0;) fillers.emplace_back(fd);
    const auto to = ipv4Address("127.0.0.1", meter.link->sessionPort());
    // This succeeds although the link cannot accept yet: the kernel completes the handshake and
    // queues the connection on the listening socket.
    const bool connected = ::connect(client.get(), reinterpret_cast<const sockaddr*>(&*to), sizeof *to) == 0;
    const bool backedOff = linktest::waitForLog(log, "out of file descriptors");
    // Descriptors and limit are restored before the results are checked, so a failed check does
    // not leave the rest of the process short of them.
    fillers.clear();
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(connected);
    EXPECT_TRUE(backedOff) << log.text();
    // Sent on the connection made during the shortage, so an answer to it proves that this
    // connection was kept and not replaced by a new one.
    const std::string invite = frame(inviteFrame("Cam", uidOf(1), 9));
    ::send(client.get(), invite.data(), invite.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(meter.log.waitFor("invited Cam")) << "the waiting connection is taken once descriptors are free";
}

// When a peer stops reading, `send` must return false once too much is waiting, and the peer must
// stay connected. After it reads again, sending must recover.
TEST_F(PeerLinkAttackTest, APeerThatDoesNotReadMakesSendSayNoInsteadOfDroppingIt) {
    // Has to be set before `open`, which hands the configuration to the new link.
    config.sessionTimeout = 60;  // the hand-made peer sends no keep-alives
    Side meter;
    open(meter, "SpeedM");
    advertise(meter, "SpeedM");
    RawPeer slow(meter.link->sessionPort());
    join(slow, "Slow", uidOf(1));
    ASSERT_TRUE(meter.log.waitFor("state Slow connected"));
    bool refused = false;
    // Stops at the first refusal. The upper bound is 16384 messages of 4000 bytes, 65,536,000
    // bytes in all, far more than should be held for one peer.
    for (int i = 0; i < 16384 && !refused; ++i) refused = !meter.link->send(std::string(4000, 'x'), SendMode::reliable);
    EXPECT_TRUE(refused) << "64 MB taken for a peer that reads nothing";
    EXPECT_EQ(meter.link->connectedPeers().size(), 1u);
    // Once the peer reads, sending works again.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(slow.readFrame());
    // Room appears only as the link writes out what was waiting, so the send is tried repeatedly
    // and not just once.
    EXPECT_TRUE(linktest::eventually([&] { return meter.link->send("reset", SendMode::reliable); }));
    EXPECT_FALSE(meter.log.has("state Slow notConnected"));
}

// Connections from three hosts that each send one unreadable frame: the log says so once per
// host and counts the rest, however many come.
TEST_F(PeerLinkAttackTest, ConnectionsThatBreakTheRulesDoNotFillTheLog) {
    const auto dir = testenv::freshDir("hostile-log");
    // A file of its own, so that the lines counted below come from this test alone.
    qlog::setFile(dir / "quorvex.log");
    Side meter;
    open(meter, "SpeedM");
    advertise(meter, "SpeedM");
    const double start = IoLoop::now();
    // Three loopback addresses stand for three hosts, since repeated lines are counted for each
    // host separately.
    const char* hosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
    constexpr int rounds = 100;
    for (int i = 0; i < rounds; ++i)
        for (const char* host : hosts) {
            RawPeer raw(meter.link->sessionPort(), host);
            ASSERT_TRUE(raw.connected()) << host;
            // The leading `c` marks a control frame, and what follows is not valid JSON.
            raw.sendFrame("c{not json");
            // Waiting for the close means the link has dealt with this connection before the next
            // one is made.
            ASSERT_TRUE(raw.closedByPeer());
        }
    const double elapsed = IoLoop::now() - start;
    // Switching the file comes before reading the old one, so that counts still held back are
    // written there first.
    qlog::setFile(testenv::root() / "state" / "test.log");  // the counts are said in the file
    std::istringstream in(testenv::readFile(dir / "quorvex.log"));
    int written = 0, counted = 0;
    for (std::string l; std::getline(in, l);) {
        if (l.find("unreadable control frame") == std::string::npos) continue;
        // A summary line gives its count right after the first parenthesis: "(99 more times within
        // ..." adds 99. Other matching lines stand for one event each.
        if (l.find(" more times within ") != std::string::npos) counted += std::atoi(l.c_str() + l.find("(") + 1);
        else ++written;
    }
    // Once per host and window, and the rest counted.
    const int windows = 1 + static_cast<int>(elapsed / qlog::kRepeatWindow);
    EXPECT_GE(written, 3);
    EXPECT_LE(written, 3 * windows);
    // None of the 300 events may vanish: 3 lines written and 99 counted for each host, for
    // example, make 3 + 297.
    EXPECT_EQ(written + counted, 3 * rounds);
}

// Sends beacons for 20000 different uids and checks that the camera reports a bounded number of
// them, keeps the peer it knew and can still find a new one.
TEST_F(PeerLinkAttackTest, AFloodOfMadeUpAdvertisersIsCapped) {
    Side camera, meter, late;
    open(camera, "RemoteCam");
    open(meter, "SpeedM");
    meter.link->startAdvertising();
    camera.link->startBrowsing();
    ASSERT_TRUE(camera.log.waitFor("found SpeedM"));  // the camera hears beacons from here on
    Fd ghost = udpSocketAt("127.0.0.1", 0);
    // Without SO_BROADCAST the kernel refuses to send to a broadcast address, which the beacon
    // address may be.
    const int one = 1;
    ::setsockopt(ghost.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    const double start = IoLoop::now();
    // The uids differ, so each beacon claims a new peer; the shared name lets them be counted
    // together.
    for (int i = 0; i < 20000; ++i) sendFrom(ghost, config.beaconPort, beacon("Ghost", uidOf(i + 1), 9), config.beaconAddress);
    // A new real advertiser is still found once the made-up ones have gone quiet; the known one
    // was never lost.
    open(late, "Late");
    late.link->startAdvertising();
    // Twice the usual wait, because Late may have to wait until the made-up peers have gone quiet.
    EXPECT_TRUE(camera.log.waitFor("found Late", 1, 2 * linktest::kWaitLimit));
    // At most a table's worth, and then no more than the rate lets in while the test ran (made-up
    // ones go quiet and make room on a slow machine).
    const double elapsed = IoLoop::now() - start;
    // Guards the limit below from passing merely because no made-up beacon was heard.
    EXPECT_GT(camera.log.count("found Ghost"), 0u);
    // With a table of 100 and 10 new peers a second, for example, 2 seconds allow 100 + 10 * 3 =
    // 130. The extra second is slack.
    EXPECT_LE(static_cast<double>(camera.log.count("found Ghost")),
              static_cast<double>(config.maxKnownPeers) + config.newPeersPerSecond * (elapsed + 1));
    EXPECT_FALSE(camera.log.has("lost SpeedM"));
}

// Beacons carrying a known peer's uid are forged twice: first with another port, then as a
// goodbye. The camera must still connect to the real meter and must not report it lost.
TEST_F(PeerLinkAttackTest, AForgedBeaconNeitherRedirectsNorRemovesAPeer) {
    Side meter, camera;
    open(meter, "SpeedM");
    open(camera, "RemoteCam");
    meter.link->startAdvertising();
    camera.link->startBrowsing();
    ASSERT_TRUE(camera.log.waitFor("found SpeedM"));
    // The forger listens where it wants the invitation to go.
    Fd trap(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    const auto any = ipv4Address("127.0.0.1", 0);
    ASSERT_EQ(::bind(trap.get(), reinterpret_cast<const sockaddr*>(&*any), sizeof *any), 0);
    // Listening makes a redirected connection succeed and wait in the queue, where the `accept`
    // below would find it.
    ASSERT_EQ(::listen(trap.get(), 4), 0);
    Fd forger = udpSocketAt("127.0.0.1", 0);
    const int one = 1;
    ::setsockopt(forger.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // The meter's real uid, so the forged beacons speak for the peer the camera already knows.
    const std::string uid = meter.link->self().uid;
    // Beacons from one socket are read in order: the marker shows the ones before it were heard.
    sendFrom(forger, config.beaconPort, beacon("SpeedM", uid, portOf(trap.get())), config.beaconAddress);
    sendFrom(forger, config.beaconPort, beacon("Marker", uidOf(1), 9), config.beaconAddress);
    ASSERT_TRUE(camera.log.waitFor("found Marker"));
    camera.link->invite(camera.foundPeer("SpeedM"), 5.0);
    EXPECT_TRUE(camera.log.waitFor("state SpeedM connected"));
    // The trap is non-blocking, so `accept` fails at once when nobody has connected.
    EXPECT_LT(::accept(trap.get(), nullptr, nullptr), 0) << "the invitation went to the forger";

    sendFrom(forger, config.beaconPort, beacon("SpeedM", uid, portOf(trap.get()), false), config.beaconAddress);
    // A new name and uid are needed, since the first marker is already known and would not be
    // reported as found again.
    sendFrom(forger, config.beaconPort, beacon("Marker2", uidOf(2), 9), config.beaconAddress);
    ASSERT_TRUE(camera.log.waitFor("found Marker2"));
    EXPECT_FALSE(camera.log.has("lost SpeedM")) << "a forged goodbye removed the peer";
    // A second report would mean that the changed port had made the camera treat the meter as a
    // new peer.
    EXPECT_EQ(camera.log.count("found SpeedM"), 1u);
}

// A uid can be in the session once. A newcomer using the camera's uid, or the meter's own, is
// closed without the meter's application being asked, and the real pair goes on working.
TEST_F(PeerLinkAttackTest, ASecondPeerWithAConnectedIdIsRefused) {
    Side meter, camera;
    connectPair(meter, camera);
    for (const std::string& uid : {camera.link->self().uid, meter.link->self().uid}) {
        SCOPED_TRACE(uid == meter.link->self().uid ? "the meter's own id" : "the camera's id");
        // A fresh capture on each pass, so the second uid cannot pass on the line logged for the
        // first.
        qlog::Capture log;
        RawPeer twin(meter.link->sessionPort());
        twin.sendFrame(inviteFrame("RemoteCam", uid, 9));
        EXPECT_TRUE(twin.closedByPeer());
        EXPECT_TRUE(log.contains("already here")) << log.text();
    }
    // Both counts remain at the one from pairing: the twins neither joined nor raised an
    // invitation.
    EXPECT_EQ(meter.log.count("state RemoteCam connected"), 1u);
    EXPECT_EQ(meter.log.count("invited RemoteCam"), 1u);
    EXPECT_EQ(meter.link->connectedPeers().size(), 1u);
    ASSERT_TRUE(meter.link->send("reset", SendMode::reliable));
    EXPECT_TRUE(camera.log.waitFor("from SpeedM: reset"));
}

// Names with control or invisible formatting characters are tried on both ways in: by beacon to
// the camera and by invitation to the meter. Neither side may report them.
TEST_F(PeerLinkAttackTest, NamesThatWouldChangeALogLineOrALabelAreRefused) {
    Side meter, camera;
    open(meter, "SpeedM");
    open(camera, "RemoteCam");
    camera.link->startBrowsing();
    advertise(meter, "SpeedM");
    ASSERT_TRUE(camera.log.waitFor("found SpeedM"));  // the camera hears beacons from here on
    Fd sender = udpSocketAt("127.0.0.1", 0);
    const int one = 1;
    ::setsockopt(sender.get(), SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // The explicit length keeps the NUL inside its string. The byte order mark is a separate
    // literal because a hex escape takes in every hex digit after it, and the C of Cam is one.
    const std::string names[] = {
        "Remote\nCam", "Cam\r", std::string("Cam\0X", 5), "\x1b[2JCam", "Cam\x7f", "Cam\xc2\x85",  // C0, DEL, C1
        "\xe2\x80\xae" "maCetomeR",                                                        // right-to-left override
        "Cam\xe2\x80\x8f", "Cam\xe2\x81\xa6", "\xef\xbb\xbf" "Cam",                          // marks, isolates, BOM
    };
    int n = 100;
    for (const auto& name : names) {
        SCOPED_TRACE(Json(name).dump());
        // A new uid for each beacon and each invitation, so a refusal cannot come from a uid seen
        // before.
        sendFrom(sender, config.beaconPort, beacon(name, uidOf(++n), 9), config.beaconAddress);
        qlog::Capture log;
        RawPeer raw(meter.link->sessionPort());
        raw.sendFrame(inviteFrame(name, uidOf(++n), 9));
        EXPECT_TRUE(raw.closedByPeer());
        EXPECT_TRUE(log.contains("bad fields")) << log.text();
    }
    // Sent from the same socket after the bad beacons, so once this one is found they have been
    // read too, and the check of the camera's lines means something.
    sendFrom(sender, config.beaconPort, beacon("Caméra", uidOf(++n), 9), config.beaconAddress);
    ASSERT_TRUE(camera.log.waitFor("found Caméra")) << "a plain name in any script is fine";
    for (const auto& line : camera.log.lines()) EXPECT_TRUE(line == "found SpeedM" || line == "found Caméra") << line;
    for (const auto& line : meter.log.lines()) EXPECT_EQ(line.rfind("invited", 0), std::string::npos) << line;
}

// A hand-made peer in the meter's session with its own datagram socket and key.
class DatagramAttackTest : public PeerLinkAttackTest {
protected:
    // The meter is the link under test; the other members are the hand-made peer's side of the
    // session.
    Side meter;
    // Points into `rawHolder` and is null until `SetUp`. The peer cannot be made earlier because
    // it needs the port of the opened meter.
    RawPeer* raw = nullptr;
    std::unique_ptr<RawPeer> rawHolder;
    Fd udp = udpSocketAt("127.0.0.1", 0);
    // The key this peer hands over; the meter signs its datagrams with it. `meterKey` comes back
    // in the acceptance and signs the other direction.
    std::string rawKeyHex = "00112233445566778899aabbccddeeff";
    std::string token;
    DatagramKey meterKey;

    void SetUp() override {
        // Must come before `open`: `events()` looks at it when it builds the callbacks.
        meter.withStamps = true;
        open(meter, "SpeedM");
        advertise(meter, "SpeedM");
        rawHolder = std::make_unique<RawPeer>(meter.link->sessionPort());
        raw = rawHolder.get();
        const Json accepted = join(*raw, "Cam", uidOf(1), portOf(udp.get()), rawKeyHex);
        token = stringField(accepted, "token").value_or("");
        const auto key = datagramKey(stringField(accepted, "key").value_or(""));
        // A fatal failure in `SetUp` keeps the test body from running, so no test uses an unset
        // key.
        ASSERT_TRUE(key) << accepted.dump();
        meterKey = *key;
        ASSERT_TRUE(meter.log.waitFor("state Cam connected"));
    }
    // Makes a datagram the meter should accept as Cam's, stamped with the present time in
    // nanoseconds. The caller picks the sequence number, which allows gaps, repeats and leaps.
    std::string seal(uint64_t sequence, const std::string& text) {
        return sealDatagram(token, meterKey, sequence, static_cast<int64_t>(IoLoop::now() * 1e9), text);
    }
    // Only the datagram lines, in the order they were reported, without the state and invitation
    // lines.
    std::vector<std::string> delivered() {
        std::vector<std::string> got;
        for (const auto& l : meter.log.lines())
            if (l.rfind("datagram ", 0) == 0) got.push_back(l);
        return got;
    }
};

TEST_F(DatagramAttackTest, OnlyNewSignedDatagramsFromThePeersPortAreTaken) {
    // What the meter sends is signed with the key the peer gave, numbered from 1.
    ASSERT_TRUE(meter.link->send("sync", SendMode::unreliable));
    const auto out = receiveDatagram(udp);
    ASSERT_TRUE(out);
    const auto opened = readDatagram(*out);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->token, token);
    EXPECT_EQ(opened->sequence, 1u);
    EXPECT_EQ(opened->text, "sync");
    EXPECT_TRUE(datagramTagValid(*out, *datagramKey(rawKeyHex)));
    EXPECT_FALSE(datagramTagValid(*out, meterKey)) << "one key per direction";

    // The peer's port number on a second loopback address. Where that address cannot be bound, the
    // step that uses it and the line expected from it are both left out.
    Fd otherAddress = udpSocketAt("127.0.0.2", portOf(udp.get()));
    Fd otherPort = udpSocketAt("127.0.0.1", 0);
    const uint16_t port = meter.link->datagramPort();
    // Sealed once and sent twice, so the replay is the same bytes under the same number.
    const std::string first = seal(1, "a");
    std::string altered = seal(2, "b");
    // The text is at the end, so this turns b into c and leaves the tag as it was.
    altered.back() = 'c';
    std::string reflected = *out;  // the meter's own datagram, sent back to it
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"good", [&] { sendFrom(udp, port, first); }},
        {"replayed", [&] { sendFrom(udp, port, first); }},
        {"text changed under a captured tag", [&] { sendFrom(udp, port, altered); }},
        {"reflected", [&] { sendFrom(udp, port, reflected); }},
        {"not UTF-8", [&] { sendFrom(udp, port, seal(3, "speed#\xff")); }},
        {"no tag", [&] { sendFrom(udp, port, token + "0000000000000004" + "0000000000000000" + "x"); }},
        {"from another port", [&] { sendFrom(otherPort, port, seal(5, "other port")); }},
        {"from the peer's other address", [&] {
             if (otherAddress.valid()) sendFrom(otherAddress, port, seal(6, "other address"));
         }},
        {"older but unseen", [&] { sendFrom(udp, port, seal(4, "late")); }},
        {"marker", [&] { sendFrom(udp, port, seal(7, "end")); }},
    };
    // Order matters: the replay follows its original, 4 comes after 6, and the marker comes last,
    // so that its arrival means the earlier steps were handled.
    for (const auto& [what, step] : steps) step();
    ASSERT_TRUE(meter.log.waitFor("datagram Cam #7: end"));
    // Number 1 appears once despite the replay. 2, 3 and 5 are missing: altered text, text that is
    // not UTF-8 and a foreign port.
    std::vector<std::string> expected = {"datagram Cam #1: a"};
    // The sender's port has to match but its address need not, so 6 is taken. 4 is then older than
    // the newest yet still accepted, as it was not used before.
    if (otherAddress.valid()) expected.push_back("datagram Cam #6: other address");
    expected.push_back("datagram Cam #4: late");
    expected.push_back("datagram Cam #7: end");
    EXPECT_EQ(delivered(), expected);
    EXPECT_FALSE(meter.log.has("state Cam notConnected")) << "a bad datagram is dropped alone";
    EXPECT_EQ(meter.link->connectedPeers().size(), 1u);
}

// Whoever saw the pairing has the key and can sign a datagram numbered at the end of the range;
// the peer's own datagrams, numbered on from where they were, must still be taken.
TEST_F(DatagramAttackTest, ADatagramNumberedFarAheadDoesNotEndTheDirection) {
    const uint16_t port = meter.link->datagramPort();
    sendFrom(udp, port, seal(1, "first"));
    ASSERT_TRUE(meter.log.waitFor("datagram Cam #1: first"));
    // With 1 as the last number taken, 2 + kMaxSequenceJump is just past the farthest number a
    // jump may reach; the other two lie far beyond it.
    for (const uint64_t forged : {~uint64_t{0}, uint64_t{1} << 40, 2 + ReplayWindow::kMaxSequenceJump})
        sendFrom(udp, port, seal(forged, "forged"));
    for (uint64_t sequence = 2; sequence <= 4; ++sequence) sendFrom(udp, port, seal(sequence, "real"));
    ASSERT_TRUE(meter.log.waitFor("datagram Cam #4: real")) << "the peer's datagrams were refused after the forged one";
    // No forged text is delivered, and 2 to 4 all arrive, so the refused numbers did not move the
    // window.
    EXPECT_EQ(delivered(), (std::vector<std::string>{"datagram Cam #1: first", "datagram Cam #2: real",
                                                     "datagram Cam #3: real", "datagram Cam #4: real"}));
}

TEST_F(PeerLinkAttackTest, UnreliableSendToOnePeerCarriesItsSequenceAndBothStamps) {
    Side meter, camera;
    // Set on both sides before `connectPair`, which opens the links and builds their callbacks.
    camera.withStamps = true;
    meter.withStamps = true;
    connectPair(meter, camera);
    RawPeer other(meter.link->sessionPort());
    Fd otherUdp = udpSocketAt("127.0.0.1", 0);
    join(other, "Other", uidOf(1), portOf(otherUdp.get()), "00112233445566778899aabbccddeeff");
    ASSERT_TRUE(meter.log.waitFor("state Other connected"));
    // This uid also tells, further down, which of the meter's two connected peers is the other
    // one.
    const PeerId cam = camera.link->self();
    // Taken before the first send and matched by `after`, so both stamps of each datagram must
    // fall between the two.
    const double before = IoLoop::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(meter.link->sendTo(cam, "sync#" + std::to_string(i)));
    ASSERT_TRUE(camera.log.waitFor("datagram SpeedM #3: sync#2"));
    const double after = IoLoop::now();
    {
        // The callback appends to `datagrams` under this mutex.
        std::lock_guard lock(camera.mutex);
        // Fatal, because the loop below indexes three entries.
        ASSERT_EQ(camera.datagrams.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const Datagram& d = camera.datagrams[i];
            EXPECT_EQ(d.sequence, i + 1);
            EXPECT_GE(d.sentAt, before);
            EXPECT_LE(d.sentAt, d.receivedAt) << "one clock on one machine";
            EXPECT_LE(d.receivedAt, after);
        }
    }
    // The other peer got none of them: its first datagram is the one sent to it.
    ASSERT_TRUE(meter.link->sendTo(meter.link->connectedPeers().back().uid == cam.uid ? meter.link->connectedPeers().front()
                                                                                       : meter.link->connectedPeers().back(),
                                   "only you"));
    const auto got = receiveDatagram(otherUdp);
    ASSERT_TRUE(got);
    const auto opened = readDatagram(*got);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, "only you");
    // Numbering is kept for each peer: the three datagrams sent to the camera did not use up
    // numbers here.
    EXPECT_EQ(opened->sequence, 1u);
    // The answer goes back the same way, with the camera's own numbering.
    ASSERT_TRUE(camera.link->sendTo(meter.link->self(), "sync;1.000"));
    EXPECT_TRUE(meter.log.waitFor("datagram RemoteCam #1: sync;1.000"));
    EXPECT_FALSE(meter.link->sendTo(PeerId{"Nobody", uidOf(9)}, "x")) << "not a connected peer";
    EXPECT_FALSE(meter.link->sendTo(cam, "\xff")) << "not UTF-8";
}

}  // namespace
}  // namespace net
