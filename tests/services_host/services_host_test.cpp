// The real host with the services probe module: contacts, the image picker
// (with a chooser program of the test's own), the clipboard (headless and on
// an Xvfb display) and the sensors a desktop lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/xvfb_server.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = VKT_BIN_DIR;

using Facts = std::map<std::string, std::string>;

// Splits at the first '=' only, so a value may hold more of them: "contacts.getInt1=1 err=0" gives
// the key contacts.getInt1 and the value "1 err=0". Lines without '=' are passed over, and a
// repeated key keeps its last value. The tests read the map with operator[], so an absent fact
// compares as an empty string and fails its check instead of throwing.
Facts ParseFacts(const std::string& text) {
  Facts facts;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return facts;
}

// Runs the host as a separate process for one probe action at a time. The folder "data" holds the
// copied programs and the two settings files, while the probe's answers are read back from
// services.txt in "work". A test calls Run first, then compares the returned facts.
struct ServicesHost : ::testing::Test {
  void SetUp() override {
    // Run starts this copy, not the one in kBin, so that the program stands in the same folder as
    // the settings files and the probe module.
    fs::copy_file(kBin / "yulmarraGlenmorrow5", data.path / "yulmarraGlenmorrow5");
    fs::copy_file(kBin / "services_probe.q86", data.path / "probe.q86");
  }
  // Runs the probe's action headless (or on the given X display) and returns its facts.
  Facts Run(const std::string& action, const std::string& vktSettings = "", const std::string& display = "") {
    // The extra settings land after WinHeight and so still belong to the [vkt] section: they need
    // no section header of their own, but each must end its line. Both files are written at each
    // Run, which lets one test run the probe twice with different settings.
    data.Write("vkt.kcf", "[vkt]\nWinWidth = 64\nWinHeight = 48\n" + vktSettings);
    data.Write("app.kcf", "[probe]\naction = " + action + "\n");
    // SDL's dummy drivers stand in for real devices, so the headless runs need neither a sound
    // card nor a screen.
    std::vector<std::string> environment{"SDL_AUDIODRIVER=dummy"};
    if (display.empty()) {
      environment.push_back("DISPLAY");
      environment.push_back("SDL_VIDEODRIVER=dummy");
    } else {
      environment.push_back("DISPLAY=" + display);
      environment.push_back("SDL_VIDEODRIVER=x11");
    }
    host = vkt_test::RunProgram({(data.path / "yulmarraGlenmorrow5").string()}, work.path, environment, 120);
    // These are EXPECTs because the ASSERT macros return without a value, which a function
    // returning Facts cannot do. A failed run therefore still returns its facts, and the tests
    // guard themselves with an ASSERT on the first one.
    EXPECT_FALSE(host.timedOut);
    EXPECT_EQ(host.status, 0) << host.err;
    return ParseFacts(vkt_test::ReadWholeFile(work.path / "services.txt"));
  }
  vkt_test::TempFolder data{"services-data"};
  vkt_test::TempFolder work{"services-work"};
  // The result of the latest Run, kept so that a failing check can print the host's error output.
  // A second Run in the same test replaces it.
  vkt_test::ProgramResult host;
};

TEST_F(ServicesHost, ContactsOpenWithoutAnAddressBook) {
  Facts f = Run("contacts");
  ASSERT_EQ(f["contacts.get"], "0") << host.err;
  EXPECT_EQ(f["contacts.count"], "0");
  EXPECT_EQ(f["contacts.name1"], "FirstName");
  EXPECT_EQ(f["contacts.name44"], "Invalid");
  EXPECT_EQ(f["contacts.name-1"], "Invalid");
  EXPECT_EQ(f["contacts.supported14"], "0");
  EXPECT_EQ(f["contacts.supported15"], "1");
  EXPECT_EQ(f["contacts.getInt1"], "1 err=0");
  EXPECT_EQ(f["contacts.getInt2"], "err=1");
  EXPECT_EQ(f["contacts.create"], "-1");
  EXPECT_EQ(f["contacts.idAt0"], "-1 err=1");
  EXPECT_EQ(f["contacts.update"], "0 err=0");
  EXPECT_EQ(f["contacts.getField"], "1 err=0");
  // The nine characters end with the t of "text=", so this fixes the return value and the error
  // code, while the next check looks for the error's name anywhere in the message behind them.
  EXPECT_EQ(f["contacts.remove"].substr(0, 9), "1 err=5 t");
  EXPECT_NE(f["contacts.remove"].find("VKT_CONTACTS_ERR_UNAVAIL"), std::string::npos) << f["contacts.remove"];
}

// The chooser answers the probe's picks in order from answerN / statusN and
// records each call's arguments in argsN.
struct PickerHost : ServicesHost {
  // GoogleTest calls only the most derived SetUp, so the base one must be called here or the host
  // and probe would not be in place.
  void SetUp() override {
    ServicesHost::SetUp();
    root = fs::canonical(files.path);
    // The script finds its folder from $0 and keeps its count in the file "next": with no such
    // file it is call 1, and it leaves 2 there for the next call. Writing one argument per line
    // lets the tests match whole arguments. The stream is a temporary, so the file is closed
    // before its permissions change.
    std::ofstream(root / "chooser") << "#!/bin/sh\nd=$(dirname \"$0\")\nn=$(cat \"$d/next\" 2>/dev/null || echo 1)\n"
                                       "echo $((n + 1)) > \"$d/next\"\nprintf '%s\\n' \"$@\" > \"$d/args$n\"\n"
                                       "cat \"$d/answer$n\" 2>/dev/null\nexit $(cat \"$d/status$n\" 2>/dev/null || echo 0)\n";
    fs::permissions(root / "chooser", fs::perms::owner_all);
  }
  // Must come before Run, since the script reads these files while the host runs. A non-zero
  // status makes the chooser fail even though it still prints its paths.
  void Answer(int pick, const std::vector<fs::path>& paths, int status = 0) {
    std::string text;
    for (const fs::path& p : paths) text += p.string() + "\n";
    files.Write("answer" + std::to_string(pick), text);
    files.Write("status" + std::to_string(pick), std::to_string(status));
  }
  std::string Setting() { return "FileChooserProgram = \"" + (root / "chooser").string() + "\"\n"; }
  vkt_test::TempFolder files{"services-picks"};
  fs::path root;
};

// The count runs on from pick to pick: 1, then 1 + 2 = 3, still 3 after the cancelled pick, 4 with
// the link, still 4 after the folder and the missing file, and 5 once notes.txt is taken ahead of
// the path that is too long.
TEST_F(PickerHost, ChosenFilesComeBackAsRealRawPathsWithTheirTypes) {
  files.Write("photo.JPG", "jpeg");
  files.Write("clip.mp4", "video");
  files.Write("notes.txt", "text");
  files.Write("real/target.gif", "gif");
  fs::create_symlink(root / "real" / "target.gif", root / "link.png");
  // With ".jpg" the name has 124 characters, and the slash before it makes 125. The whole path is
  // thus the root's length plus 125, over the limit of 128 for a root longer than three
  // characters.
  const std::string longName(120, 'n');
  files.Write(longName + ".jpg", "long");
  Answer(1, {root / "photo.JPG"});
  Answer(2, {root / "clip.mp4", root / "notes.txt"});
  // The answer names a real file but the status is 1: the exit status decides, so the pick counts
  // as cancelled and adds nothing.
  Answer(3, {root / "photo.JPG"}, 1);
  Answer(4, {root / "link.png"});
  Answer(5, {root / "real", root / "missing.jpg"});
  Answer(6, {root / "notes.txt", root / (longName + ".jpg")});
  Answer(7, {root / (longName + ".jpg")});
  Facts f = Run("picker", Setting());
  ASSERT_EQ(f["picker.get"], "0") << host.err;
  EXPECT_EQ(f["picker.pick1"], "1 err=0 count=1 text=");
  EXPECT_EQ(f["picker.pick2"], "2 err=0 count=3 text=");
  EXPECT_EQ(f["picker.pick3"].substr(0, 21), "0 err=1001 count=3 te");
  EXPECT_NE(f["picker.pick3"].find("VKT_IMAGEPICKER_ERR_CANCELLED"), std::string::npos) << f["picker.pick3"];
  EXPECT_EQ(f["picker.pick4"], "1 err=0 count=4 text=");
  EXPECT_EQ(f["picker.pick5"], "0 err=0 count=4 text=") << "a folder or a missing file adds nothing";
  EXPECT_EQ(f["picker.pick6"].substr(0, 18), "-1 err=8 count=5 t");
  EXPECT_NE(f["picker.pick6"].find("File path longer than 128 (" + std::to_string(root.string().size() + 125) +
                                   "): " + root.string() + "//" + longName.substr(0, 20)),
            std::string::npos)
      << f["picker.pick6"];
  EXPECT_EQ(f["picker.pick7"], "-1 err=0 count=5 text=") << "one long path is refused without an error";
  EXPECT_EQ(f["picker.filter9"], "-1 err=0");
  EXPECT_EQ(f["picker.filter7"], "-1 err=1");
  EXPECT_EQ(f["picker.limit-1"], "-1 err=1");
  EXPECT_EQ(f["picker.other"], "-1 err=7");
  EXPECT_NE(f["picker.gallery"].find("1 err=5 text="), std::string::npos);
  EXPECT_NE(f["picker.gallery"].find("save to gallery is only supported on iOS and WP8"), std::string::npos);
  auto result = [&](const char* type, const fs::path& file) {
    std::string path = "raw://" + file.string();
    return std::string(type) + " 1 " + std::to_string(path.size() + 1) + " " + path;
  };
  EXPECT_EQ(f["picker.result0"], result("1", root / "photo.JPG"));
  EXPECT_EQ(f["picker.result1"], result("5", root / "clip.mp4"));
  EXPECT_EQ(f["picker.result2"], result("7", root / "notes.txt"));
  // The type follows the target as well: 4 for the .gif, although the link itself is called
  // link.png.
  EXPECT_EQ(f["picker.result3"], result("4", root / "real" / "target.gif")) << "a link gives its target";
  EXPECT_EQ(f["picker.result4"], result("7", root / "notes.txt"));
  EXPECT_EQ(f["picker.resultAtCount"], "null err=1");
  EXPECT_EQ(f["picker.clear"], "0 count=0");

  std::string args1 = vkt_test::ReadWholeFile(root / "args1");
  EXPECT_NE(args1.find("--file-filter=Jpeg File (*.jpg; *.jpeg) | *.jpg *.jpeg\n"), std::string::npos) << args1;
  EXPECT_NE(args1.find("--file-filter=All (*.*) | *.*\n"), std::string::npos) << args1;
  EXPECT_EQ(args1.find("--multiple"), std::string::npos) << "limit 1 chooses one file";
  EXPECT_EQ(args1.find("--attach"), std::string::npos) << "headless, the dialog has no owner window";
  EXPECT_NE(vkt_test::ReadWholeFile(root / "args2").find("--multiple"), std::string::npos);
  EXPECT_NE(vkt_test::ReadWholeFile(root / "args5").find("--multiple"), std::string::npos) << "limit 5";
  // Seven answers were prepared for seven picks, so an eighth start of the chooser would have left
  // args8.
  EXPECT_FALSE(fs::exists(root / "args8")) << "filters 7 and 9 start no chooser";
}

TEST_F(PickerHost, WithoutAChooserProgramEveryPickIsCancelled) {
  Facts f = Run("picker", "FileChooserProgram = \"" + (root / "no-such-chooser").string() + "\"\n");
  ASSERT_EQ(f["picker.get"], "0") << host.err;
  EXPECT_EQ(f["picker.pick1"].substr(0, 21), "0 err=1001 count=0 te");
  EXPECT_NE(f["picker.pick1"].find("could not be started"), std::string::npos) << f["picker.pick1"];
}

TEST_F(PickerHost, OnAnXDisplayTheDialogBelongsToTheMainWindow) {
  if (vkt_test::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  vkt_test::XvfbServer server;
  ASSERT_TRUE(server.Ready()) << "Xvfb did not report its display";
  files.Write("photo.jpg", "jpeg");
  Answer(1, {root / "photo.jpg"});
  Facts f = Run("picker", Setting(), server.Display());
  EXPECT_EQ(f["picker.pick1"], "1 err=0 count=1 text=") << host.err;
  std::string args1 = vkt_test::ReadWholeFile(root / "args1");
  size_t attach = args1.find("--attach=");
  ASSERT_NE(attach, std::string::npos) << args1;
  // "--attach=" is nine characters long, so the number is read from just behind it and ends at the
  // line break. Zero would mean that no window was named.
  EXPECT_GT(std::stoul(args1.substr(attach + 9)), 0ul) << args1;
}

// The sizes count the closing zero: "abc" answers 4, and room for 2 gives "a" plus the zero. The
// map is taken by non-const reference because operator[] may insert.
void ExpectClipboard(Facts& f) {
  EXPECT_EQ(f["clipboard.setAbc"], "0");
  EXPECT_EQ(f["clipboard.get10"], "4 abc");
  EXPECT_EQ(f["clipboard.get2"], "2 a");
  EXPECT_EQ(f["clipboard.setEmpty"], "0");
  EXPECT_EQ(f["clipboard.getEmpty"], "0");
  EXPECT_EQ(f["clipboard.setNull"], "1");
}

TEST_F(ServicesHost, ClipboardHeadless) {
  Facts f = Run("clipboard");
  ASSERT_EQ(f["clipboard.get"], "0") << host.err;
  ExpectClipboard(f);
}

TEST_F(ServicesHost, ClipboardOnAnXDisplay) {
  if (vkt_test::FindOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
  // The server must outlive the host's run, so it stays a local of the test and is asked for its
  // display only once Ready has passed.
  vkt_test::XvfbServer server;
  ASSERT_TRUE(server.Ready()) << "Xvfb did not report its display";
  Facts f = Run("clipboard", "", server.Display());
  ASSERT_EQ(f["clipboard.get"], "0") << host.err;
  ExpectClipboard(f);
}

TEST_F(ServicesHost, SensorsADesktopLacksAnswerAsAbsent) {
  Facts f = Run("sensors");
  ASSERT_FALSE(f.empty()) << host.err;
  EXPECT_EQ(f["accel.start"], "1 err=5");
  EXPECT_EQ(f["accel.z"], "0 err=0");
  EXPECT_EQ(f["accel.int0"], "0 err=0");
  EXPECT_EQ(f["accel.int1"], "-1 err=1");
  // Vibration is off (its init fails on a desktop), yet its properties
  // answer what the init left: enabled 1, threshold 0; setting and stopping
  // find it unavailable.
  EXPECT_EQ(f["vibra.int0"], "0 err=0");
  EXPECT_EQ(f["vibra.int1"], "1 err=0");
  EXPECT_EQ(f["vibra.int2"], "0 err=0");
  EXPECT_EQ(f["vibra.set2"], "1 err=5");
  EXPECT_EQ(f["vibra.stop"], "err=5");
  EXPECT_NE(f["vibra.int3"].find("-1 err=1 text=VKT_VIBRA_ERR_PARAM"), std::string::npos) << f["vibra.int3"];
  EXPECT_NE(f["vibra.int3"].find("enum out of range"), std::string::npos) << f["vibra.int3"];
  EXPECT_EQ(f["vibra.vibrate"], "1 err=5");
  for (const char* name : {"compass.vktCompass", "compass.Compass"})
    EXPECT_EQ(f[name], "get=0 before=-1 start=0 heading=-1 data=1") << name;
  EXPECT_EQ(f["location.vktLocation"], "get=1");
  EXPECT_EQ(f["location.Location"], "get=1");

  // Switched off by its key, the init never ran: nothing is enabled.
  Facts off = Run("sensors", "DisableVibra = 1\n");
  // The second Run has replaced "host", so this prints the error output of the run with vibration
  // switched off. The fact that differs from the first run is vibra.int1: 0 here, 1 there.
  ASSERT_FALSE(off.empty()) << host.err;
  EXPECT_EQ(off["vibra.int0"], "0 err=0");
  EXPECT_EQ(off["vibra.int1"], "0 err=0");
  EXPECT_EQ(off["vibra.int2"], "0 err=0");
  EXPECT_EQ(off["vibra.vibrate"], "1 err=5");
}

}  // namespace
