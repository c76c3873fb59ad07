// The debug service: the exact bytes of reports and log lines in log.txt,
// the cut of long texts, the runtime's debug output when there is no log, and
// the mouse extension's texts logged and handed back. (A data file's reports
// counted per thread need the runtime's threads: tests/framework_e2e.)
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "framework_fixture.h"
#include "krcore/debug/krDebugReport.h"
#include "krcore/debug/krIDebug.h"
#include "krcore/impl/velmorand/windowsMouseExt.h"
#include "krcore/krIFile.h"
#include "kvcrt/api/kv_api.h"
#include "run_program.h"
#include "test_extension_registry.h"

namespace {

using frameworktest::AssertsShown;
using frameworktest::DebugOutput;
using frameworktest::ExtensionLookups;
using frameworktest::Framework;

// A stand-in for the host's mouse extension that records what the framework
// asks of it and lets a test raise its message callback.
struct FakeMouseExt {
  // The table's functions take no object, so what they record is static and outlives a test;
  // Install clears it for the next one.
  static inline vktCallbackFn callback = nullptr;
  static inline std::vector<std::string> calls;
  static inline std::vector<void*> handedBack;

  static const vktWChar* TextGet() {
    static const vktWChar text[] = {'h', 'i', 0};
    return text;
  }
  // Answers differ by text, so a client that loses the argument or the result shows up.
  static vktBool NameQuery(const char* text) { return std::string(text) == "yes"; }
  static vktBool StartBlocked() { return 1; }
  static vktBool PointerInClient() { return 1; }
  static vktBool CursorShow(s32 show) {
    calls.push_back("cursor " + std::to_string(show));
    return 1;
  }
  static s32 MessageDone(void* text) {
    // The pointer is kept rather than the text, to show that the very same buffer comes back.
    handedBack.push_back(text);
    return 0;
  }
  static s32 Register(s32 type, vktCallbackFn function, void*) {
    calls.push_back("register " + std::to_string(type));
    callback = function;
    return 0;
  }
  static s32 UnRegister(s32 type, vktCallbackFn function) {
    calls.push_back("unregister " + std::to_string(type));
    // Just the function that was registered clears the callback, so unregistering with another one
    // leaves it set for the test to see.
    if (function == callback) callback = nullptr;
    return 0;
  }
  static void Install() {
    // Entries are found by position, in the same order as the extension's functions; index 4 has
    // no function here. The table is static so that it remains valid after Install returns.
    static void* const table[9] = {
        reinterpret_cast<void*>(&TextGet),        reinterpret_cast<void*>(&NameQuery),
        reinterpret_cast<void*>(&StartBlocked),   reinterpret_cast<void*>(&PointerInClient),
        nullptr,                                  reinterpret_cast<void*>(&CursorShow),
        reinterpret_cast<void*>(&MessageDone),    reinterpret_cast<void*>(&Register),
        reinterpret_cast<void*>(&UnRegister)};
    callback = nullptr;
    calls.clear();
    handedBack.clear();
    testext::Register("windowsMouseExt", table, sizeof table);
  }
};

// Something else in the registry, so that its built-ins (the host's own mouse
// extension among them) are not added: the extension is absent.
void InstallWithoutMouseExt() {
  static void* const table[1] = {nullptr};
  testext::Register("unrelatedExt", table, sizeof table);
}

class DebugLog : public Framework {
 protected:
  void SetUp() override {
    Framework::SetUp();
    FakeMouseExt::Install();
  }
  // The runtime keeps written bytes until the file is closed: the service goes
  // first, as at shut-down.
  std::string Log() {
    // Destroying a service that does not exist would itself be reported to the debug output, so
    // its presence is checked first. This also lets a test call Log twice.
    if (krIDebug::instanceFind()) krIDebug::destroy();
    return RamText("log.txt");
  }
};

TEST_F(DebugLog, ReportOfAClosedFileReadIsTwoLinesEndedLfCrLf) {
  krIDebug::create();
  boost::shared_ptr<krIFile> file = krIFile::create();
  char byte;
  // The file was created but not opened, so the read fails and makes the report.
  EXPECT_FALSE(file->read(&byte, 1));
  std::smatch match;
  std::string log = Log();
  // The source path and line number may vary and are matched by pattern, but the whole log has to
  // match, so any further output fails. Each text ends in its own line feed, and the log adds
  // "\r\n" after it.
  ASSERT_TRUE(std::regex_match(log, match,
                               std::regex("ERROR\\(krCFile::read\\) ASSERT failure \\(([^\\n]*krCFile\\.cpp) line "
                                          "([0-9]+)\\)\n\r\nERROR\\(krCFile::read\\) File not open\\.\n\r\n")))
      << log;
  EXPECT_TRUE(DebugOutput().empty());
}

TEST_F(DebugLog, LogLinesFormatOnlyTheMessageAndCutLongTexts) {
  krIDebug::create();
  krLog("probe::plain", "no line feed");
  // The name is written as it stands even with "%s%d" in it, and an inserted "50%d" is not
  // formatted a second time. The three UTF-8 bytes of the last argument pass through unchanged.
  krLog("probe::percent%s%d", "%s and %s", "50%d", "\xE2\x82\xAC");
  krReport("probe::check", "value %d\n", 7);
  std::string big(5000, 'x');
  krLog("probe::long", "%s", big.c_str());
  std::string log = Log();
  std::string expected = "LOG(probe::plain) no line feed\r\nLOG(probe::percent%s%d) 50%d and \xE2\x82\xAC\r\n";
  ASSERT_EQ(log.substr(0, expected.size()), expected);
  size_t report = log.find("ERROR(probe::check) ASSERT failure (");
  ASSERT_NE(report, std::string::npos);
  // The report carries the file and line of the krReport call, here this test's own source.
  EXPECT_NE(log.find("debug_log_test.cpp line ", report), std::string::npos);
  EXPECT_NE(log.find(")\n\r\nERROR(probe::check) value 7\n\r\n", report), std::string::npos);
  // Of 5000 characters 4095 are kept; the name in front does not count towards that limit and the
  // line end is still added. Comparing inside EXPECT_TRUE keeps a failure from printing both long
  // strings.
  EXPECT_TRUE(log.substr(log.find("LOG(probe::long) ")) == "LOG(probe::long) " + std::string(4095, 'x') + "\r\n");
}

TEST_F(DebugLog, ReportsWithoutALogGoToTheDebugOutput) {
  krLog("probe::before", "early");
  // A log line reaches the debug output as two entries, the text and its line end.
  ASSERT_EQ(DebugOutput(), (std::vector<std::string>{"LOG(probe::before) early", "\r\n"}));
  // Unlike instanceFind, instanceGet reports a missing service. The report adds four entries after
  // the two above: the assertion text at 2, the message at 4, each followed by a line end.
  EXPECT_EQ(krIDebug::instanceGet(), nullptr);
  EXPECT_EQ(DebugOutput().at(4), "ERROR(krIDebug::instanceGet) krIDebug not created.\n");
  DebugOutput().clear();

  krIDebug::create();
  krLog("probe::during", "kept");
  krIDebug::create();  // reports into the first log, then starts a new one
  krLog("probe::second", "only this");
  // The second service starts log.txt afresh, so neither "kept" nor the report about creating
  // twice is left in it.
  EXPECT_EQ(Log(), "LOG(probe::second) only this\r\n");
  krLog("probe::after", "late");
  krIDebug::destroy();
  // No service exists now, so Log just reads the file again and adds nothing to the debug output.
  EXPECT_EQ(Log(), "LOG(probe::second) only this\r\n");
  // Two entries come from the late log line and four from the report of the second destroy.
  ASSERT_EQ(DebugOutput().size(), 6u);
  EXPECT_EQ(DebugOutput()[0], "LOG(probe::after) late");
  EXPECT_EQ(DebugOutput()[4], "ERROR(krIDebug::destroy) krIDebug not created.\n");
}

TEST_F(DebugLog, AnUnopenableLogSendsItsReportsToTheDebugOutput) {
  // The runtime refuses to open log.txt; the file's own "File not open."
  // report must not come back into the service.
  void* realOpen = g_kvApiBindings[KV_API_INDEX_vktFileOpen].function;
  // The opening function in the runtime's binding table is replaced by one that fails. The unary
  // plus turns the lambda into a plain function pointer, which the cast needs.
  g_kvApiBindings[KV_API_INDEX_vktFileOpen].function =
      reinterpret_cast<void*>(+[](const char*, const char*) -> vktFile* { return nullptr; });
  krIDebug::create();
  // Put back before the first check, as a failed ASSERT would leave the test and the replacement
  // would stay for later ones.
  g_kvApiBindings[KV_API_INDEX_vktFileOpen].function = realOpen;
  ASSERT_NE(krIDebug::instanceFind(), nullptr);
  EXPECT_FALSE(krIDebug::instanceFind()->logOpen());
  krLog("probe::nowhere", "text");
  // Nothing but this line is there, so the failed opening left no report of its own.
  EXPECT_EQ(DebugOutput(), (std::vector<std::string>{"LOG(probe::nowhere) text", "\r\n"}));
}

TEST_F(DebugLog, MouseExtensionTextsAreLoggedAsTheyStandAndHandedBack) {
  krIDebug::create();
  // Creating the service registers its callback for type 0 and then shows the cursor.
  EXPECT_EQ(FakeMouseExt::calls, (std::vector<std::string>{"register 0", "cursor 1"}));
  ASSERT_NE(FakeMouseExt::callback, nullptr);
  // If this text were used as a format, "% d" would be read as a conversion and take an argument
  // that is not there.
  char text[] = "50% done";
  EXPECT_EQ(FakeMouseExt::callback(text, nullptr), 0);
  EXPECT_EQ(FakeMouseExt::handedBack, (std::vector<void*>{text}));
  // Log destroys the service, which unregisters the callback, so the two checks on that have to
  // come after it.
  EXPECT_EQ(Log(), "LOG(krCDebug::winMouseExtCallback) 50% done\r\n");
  EXPECT_EQ(FakeMouseExt::calls.back(), "unregister 0");
  EXPECT_EQ(FakeMouseExt::callback, nullptr);
  // The extension is looked up once, and the result serves registering, the cursor, the message
  // and unregistering alike.
  EXPECT_EQ(ExtensionLookups(), 1);
  EXPECT_TRUE(AssertsShown().empty());
}

TEST_F(DebugLog, MouseExtensionClientsForwardTheirAnswers) {
  EXPECT_TRUE(windowsMouseExtStartBlocked());
  EXPECT_TRUE(windowsMouseExtPointerInClient());
  EXPECT_TRUE(windowsMouseExtNameQuery("yes"));
  EXPECT_FALSE(windowsMouseExtNameQuery("no"));
  ASSERT_NE(windowsMouseExtTextGet(), nullptr);
  EXPECT_EQ(windowsMouseExtTextGet()[0], 'h');
  EXPECT_TRUE(windowsMouseExtCursorShow(0));
  // Of the functions called here just CursorShow records its calls, so a single entry is expected.
  EXPECT_EQ(FakeMouseExt::calls, (std::vector<std::string>{"cursor 0"}));
  EXPECT_TRUE(windowsMouseExtAvailable());
  EXPECT_EQ(ExtensionLookups(), 1);
}

using MouseExtAbsent = Framework;

TEST_F(MouseExtAbsent, OneSilentLookupThenOneReportedThenNone) {
  InstallWithoutMouseExt();
  // The first call looks the extension up without showing an assert. The calls after it answer
  // with null, false or 0 and do not look again.
  EXPECT_FALSE(windowsMouseExtPointerInClient());
  EXPECT_EQ(ExtensionLookups(), 1);
  EXPECT_TRUE(AssertsShown().empty());
  EXPECT_EQ(windowsMouseExtTextGet(), nullptr);
  EXPECT_FALSE(windowsMouseExtStartBlocked());
  EXPECT_FALSE(windowsMouseExtCursorShow(1));
  EXPECT_EQ(windowsMouseExtMessageDone(nullptr), 0);
  EXPECT_EQ(ExtensionLookups(), 1);

  // Registering looks a second time and shows the failure; its answer is 1, where the fake
  // extension gives 0.
  EXPECT_EQ(windowsMouseExtRegister(0, nullptr, nullptr), 1);
  EXPECT_EQ(ExtensionLookups(), 2);
  EXPECT_EQ(AssertsShown(), (std::vector<std::string>{"error loading extension: windowsMouseExt"}));
  EXPECT_FALSE(windowsMouseExtAvailable());
  EXPECT_EQ(windowsMouseExtUnRegister(0, nullptr), 1);
  EXPECT_FALSE(windowsMouseExtNameQuery("x"));
  // After the reported failure no call looks again, so one message is all the user gets.
  EXPECT_EQ(ExtensionLookups(), 2);
  EXPECT_EQ(AssertsShown().size(), 1u);

  // The debug service goes on without it.
  krIDebug::create();
  krLog("probe::alone", "fine");
  krIDebug::destroy();
  EXPECT_EQ(RamText("log.txt"), "LOG(probe::alone) fine\r\n");
  // Creating and destroying the service adds no lookup, since the extension is already known to be
  // absent.
  EXPECT_EQ(ExtensionLookups(), 2);
}

}  // namespace
