// The real host runs the socket probe module headless. Names are answered from
// a hosts file of the test's own (VKT_HOSTS_FILE), so no name server is ever
// asked; every socket is on loopback. RSA keys and signatures are made by the
// openssl command for each run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = VKT_BIN_DIR;

using Results = std::map<std::string, std::string>;

std::string ThisHostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

class NetCryptoHost : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data_.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "socket_probe.q86", data_.path / "probe.q86");
    // The host's own name resolves, and its address names it with a domain.
    work_.Write("hosts", "# test names\n127.0.0.1 localhost\n127.0.1.1 " + ThisHostName() + ".probe.example " +
                             ThisHostName() + "\n");
  }

  Results Run(const std::string& action, std::vector<std::string> environment = {}) {
    data_.Write("app.kcf", "[probe]\naction = " + action + "\n");
    for (const char* e : {"DISPLAY", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}) environment.push_back(e);
    environment.push_back("VKT_HOSTS_FILE=" + (work_.path / "hosts").string());
    vkt_test::ProgramResult r =
        vkt_test::RunProgram({(data_.path / "yulmarraGlenmorrow5").string()}, work_.path, environment, 120);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    Results results;
    std::istringstream in(vkt_test::ReadWholeFile(work_.path / "result.txt"));
    for (std::string line; std::getline(in, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) results[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(results["end"], "1") << r.err;
    return results;
  }

  // Makes an RSA key of that size and signs the probe's message with and without the DigestInfo.
  void MakeRsaFiles(int bits) {
    std::string b = std::to_string(bits);
    fs::path key = work_.path / ("key" + b + ".pem");
    work_.Write("message", "signed message");
    Openssl({"genrsa", "-out", key.string(), b});
    std::string modulus = Openssl({"rsa", "-in", key.string(), "-noout", "-modulus"});
    ASSERT_EQ(modulus.rfind("Modulus=", 0), 0u) << modulus;
    work_.Write("rsa" + b + ".n", FromHex(modulus.substr(8)));
    work_.Write("rsa" + b + ".e", std::string("\x01\x00\x01", 3));
    Openssl({"dgst", "-sha1", "-sign", key.string(), "-out", (work_.path / ("rsa" + b + ".sig")).string(),
             (work_.path / "message").string()});
    Openssl({"dgst", "-sha1", "-binary", "-out", (work_.path / "digest").string(), (work_.path / "message").string()});
    Openssl({"pkeyutl", "-sign", "-inkey", key.string(), "-in", (work_.path / "digest").string(), "-out",
             (work_.path / ("rsa" + b + ".raw")).string()});
  }

  std::string Openssl(std::vector<std::string> args) {
    std::string tool = vkt_test::FindOnPath("openssl");
    EXPECT_FALSE(tool.empty());
    args.insert(args.begin(), tool);
    vkt_test::ProgramResult r = vkt_test::RunProgram(args, work_.path, {}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  static std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
  }

  vkt_test::TempFolder data_{"netcrypto-data"};
  vkt_test::TempFolder work_{"netcrypto-work"};
};

struct Expectation {
  const char* key;
  const char* value;
};

void ExpectAll(const Results& results, std::initializer_list<Expectation> table) {
  for (const Expectation& e : table) {
    auto it = results.find(e.key);
    ASSERT_NE(it, results.end()) << e.key;
    EXPECT_EQ(it->second, e.value) << e.key;
  }
}

}  // namespace

TEST_F(NetCryptoHost, SocketsMoveDataOnlyThroughTheirCallbacksAndReportTheirErrors) {
  Results r = Run("sockets");
  ExpectAll(r, {
                   // TCP: 64 KiB each way, intact, from the readable/writable callbacks.
                   {"tcp.bind", "0"},
                   {"tcp.listen", "0"},
                   {"tcp.accept_first", "0"},
                   {"tcp.done", "1"},
                   {"tcp.connect", "calls 1 result 0 key 1"},
                   {"tcp.accept", "calls 1"},
                   {"tcp.bytes", "65536 65536 65536 65536"},
                   {"tcp.intact", "1"},
                   // UDP: a round trip with the sender's address.
                   {"udp.send", "4"},
                   {"udp.recv", "4 ping from-port-is-a 1"},
                   {"udp.reply", "4"},
                   {"udp.back", "4 pong from-port-is-b 1"},
                   // Closed by its own writable callback: no readable callback after it.
                   {"selfclose", "writable 1 readable 0"},
                   // A reset peer: -1 with SHUTDOWN or CONNRESET, and the host lives on.
                   {"reset.send", "-1 1"},
                   // Descriptors and arguments.
                   {"bad.3032", "1 1 VKT_SOCKET_ERR_PARAM - Invalid vktSocket descriptor 0xbd8"},
                   {"bad.2999", "1"},
                   {"bad.freed", "-1 1"},
                   {"toomany", "32 0 2"},
                   {"rotation", "1 1"},
                   {"swaps", "04030201 04030201 0201 0201"},
                   {"recvfrom.fresh", "-1 1"},
                   {"recvfrom.tcp", "-1 7"},
                   {"create.flags", "0 7"},
                   {"create.type", "0 1"},
                   {"getint", "32 1 1 -1"},
                   {"opt.get", "0"},
                   {"opt.nodelay", "0 0"},
                   {"opt.nodelay.value", "1 4"},
                   {"opt.unhandled", "1 1 VKT_SOCKET_ERR_PARAM - Unhandled socket option: 6"},
                   {"opt.badlength", "1 1"},
                   {"opt.join_on_tcp", "1 1"},
                   {"opt.generic", "1 9 1"},
                   {"udp.msgsize", "-1 1004"},
                   {"opt.nodelay_setting", "0"},
                   {"inet.tostring", "127.0.0.1:8080"},
                   {"inet.short", "@abcdef"},
                   {"inet.aton.ones", "1"},
                   {"inet.aton.bad", "1 1"},
                   {"inet.ntoa", "null 0"},
                   {"inet.ntoa.fits", "127.0.0.1"},
                   // Name lookup, answered by the test's hosts file.
                   {"lookup.start", "0"},
                   {"lookup.again", "1 1002"},
                   {"lookup.calls_before_yield", "0"},
                   {"lookup.done", "1 1 127.0.0.1"},
                   {"lookup.cancel_start", "0"},
                   {"lookup.cancelled", "0 0"},
                   {"lookup.missing_start", "0"},
                   {"lookup.missing", "1 null"},
                   {"lookup.direct_missing", "1 1013"},
                   {"lookup.direct", "0 127.0.0.1"},
                   {"host.domain", "probe.example"},
                   {"host.five", "[]"},
               });
  EXPECT_EQ(r["host.name"], ThisHostName().substr(0, 63));
  data_.Write("vkt.kcf", "[vkt]\nSockNoDelay = 1\n");
  EXPECT_EQ(Run("sockets")["opt.nodelay_setting"], "1");
  EXPECT_NE(r["tcp.peer"].find("127.0.0.1:"), std::string::npos) << r["tcp.peer"];
}

TEST_F(NetCryptoHost, CryptoDigestsAndSignaturesAreChecked) {
  MakeRsaFiles(1024);
  MakeRsaFiles(2048);
  Results r = Run("crypto");
  ExpectAll(r, {
                   {"sha1.abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                   {"sha1.448", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
                   {"sha1.million", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
                   {"sha1.empty", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                   // The detail is the fixed text, never a format.
                   {"sha1.nulldigest", "1 1 VKT_CRYPTO_ERR_PARAM - vktCryptoSha1 hash%i"},
                   {"sha1.fifth", "1 null 2"},
                   {"sha1.oneshot_full", "1 6"},
                   {"sha1.final_twice", "1 1"},
                   {"sha1.stranger", "1 1"},
                   {"rand", "1 0"},
               });
  for (const char* bits : {"1024", "2048"}) {
    std::string b = std::string("rsa") + bits;
    ExpectAll(r, {
                     {(b + ".digestinfo").c_str(), "0"},
                     {(b + ".bare").c_str(), "0"},
                     {(b + ".flipped").c_str(), "1 0"},  // a mismatch records nothing
                     {(b + ".otherdigest").c_str(), "1 0"},
                     {(b + ".modulus_as_sig").c_str(), "1"},
                     {(b + ".zero").c_str(), "1 1"},
                     {(b + ".short_digestinfo").c_str(), "1"},
                     {(b + ".over512").c_str(), "1 1"},
                 });
  }
}

TEST_F(NetCryptoHost, TestExtensionRoundTripsThroughTheRuntime) {
  Results r = Run("testext");
  ExpectAll(r, {
                   {"testext.get", "0"},
                   {"testext.22", "1 1"},
                   {"testext.14.order", "70 1"},
                   {"testext.14.wrong", "-3 1"},  // refused without the call
                   {"testext.14.null", "-2"},
                   {"testext.19.async", "0 1"},
                   {"testext.19.sync", "42"},
                   {"testext.23_24", "0 1"},
                   {"testext.reserved", "0 0 1 1"},
                   {"testext.5", "42"},
                   {"testext.15", "0 1"},
                   {"testext.16", "1"},
                   {"testext.20", "1"},
               });
}

// A pause and its resume asked for just as the application ends: the message
// thread's handshake gives up instead of waiting on semaphores the wind-down
// frees (that crashed most runs), and the host ends cleanly every time.
TEST_F(NetCryptoHost, PauseAskedAsTheApplicationEndsLeavesACleanEnd) {
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    Run("pauseend");  // exit status 0, every report written
  }
}

// A datagram that arrives while the application sits in a long yield reaches
// its readable callback at once: the socket watcher wakes the yield.
TEST_F(NetCryptoHost, ReadySocketWakesALongYield) {
  std::thread sender([this] {
    fs::path portFile = work_.path / "udpport.txt";
    for (int i = 0; i < 400 && vkt_test::ReadWholeFile(portFile).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string port = vkt_test::ReadWholeFile(portFile);
    if (port.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(s, "wake", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(s);
  });
  Results r = Run("wake");
  sender.join();
  ExpectAll(r, {{"wake", "1 1"}});
}

// AP_CLIENT_PORT stands for a port of 0 in a bind, but only as a decimal 1..65535.
TEST_F(NetCryptoHost, ClientPortSettingStandsForPortZero) {
  int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof any;
  bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any);
  getsockname(probe, reinterpret_cast<sockaddr*>(&any), &size);
  std::string freePort = std::to_string(ntohs(any.sin_port));
  close(probe);

  Results r = Run("clientport", {"AP_CLIENT_PORT=" + freePort});
  ExpectAll(r, {{"clientport.bind", "0"}, {"clientport.port", freePort.c_str()}});
  for (const char* bad : {"12ab", "0", "70000", "-5", " 80"}) {
    r = Run("clientport", {std::string("AP_CLIENT_PORT=") + bad});
    EXPECT_EQ(r["clientport.bind"], "0") << bad;
    EXPECT_NE(r["clientport.port"], "0") << bad;
    EXPECT_NE(r["clientport.port"], bad) << bad;
  }
}

// An application built for runtime 2 below minor 5 gives and gets ports in host order.
TEST_F(NetCryptoHost, OlderApplicationsKeepPortsInHostOrder) {
  fs::remove(data_.path / "probe.q86");
  fs::copy_file(kBin / "socket_probe_v2.q86", data_.path / "probe.q86");
  Results r = Run("hostorder");
  ExpectAll(r, {{"hostorder.tostring", "127.0.0.1:8080"}, {"hostorder.roundtrip", "4 host"}});
}
