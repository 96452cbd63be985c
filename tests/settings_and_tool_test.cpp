// Q73_Fit.ini's settings as an administrator writes them, and the programmer they approve: only
// an approved flashloader.exe runs, and what runs is the file whose bytes were approved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process_runner.h"
#include "platform/running_programs.h"
#include "platform/sealed_program.h"
#include "platform/sha256.h"
#include "programming/recorded_burn.h"
#include "programming/settings.h"
#include "programming/tool_identity.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>

#include "platform/administrators_only_win32.h"
#endif

namespace q73::programming {
namespace {

const std::string kA(64, 'a');
const std::string kB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(Settings, AsAnAdministratorWritesThem) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::vector<std::string>> approved;
    SerialRule serial;
    std::vector<std::string> malformed;
  };
  std::string upper = kB;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const Case cases[] = {
      {"nothing set", "record_folder=x\n", std::nullopt, SerialRule::kOptional, {}},
      {"one tool", "tool_sha256=" + kA + "\n", std::vector{kA}, SerialRule::kOptional, {}},
      {"two, a comma and blanks",
       "tool_sha256 = " + kA + " ,  " + kB + "\r\n",
       std::vector{kA, kB},
       SerialRule::kOptional,
       {}},
      {"blanks only, in quotes",
       "tool_sha256=\"" + kA + "\t" + kB + "\"\n",
       std::vector{kA, kB},
       SerialRule::kOptional,
       {}},
      {"upper case", "tool_sha256=" + upper + "\n", std::vector{kB}, SerialRule::kOptional, {}},
      {"a value that is no SHA-256 is named, the others stand",
       "tool_sha256=" + kA + ",12345\n",
       std::vector{kA},
       SerialRule::kOptional,
       {"tool_sha256=12345"}},
      {"set, but nothing readable: no tool is approved",
       "tool_sha256=flashloader\n",
       std::vector<std::string>{},
       SerialRule::kOptional,
       {"tool_sha256=flashloader"}},
      {"serial required", "serial=required\n", std::nullopt, SerialRule::kRequired, {}},
      {"serial off", "serial = \"off\"\n", std::nullopt, SerialRule::kOff, {}},
      {"serial unknown: taken as required, the safer",
       "serial=yes\n",
       std::nullopt,
       SerialRule::kRequired,
       {}},
      {"udi_ais: only AIs this program reads",
       "udi_ais=01 (21), 10 240\n",
       std::nullopt,
       SerialRule::kOptional,
       {"udi_ais=240"}},
  };
  for (const Case& c : cases) {
    const Settings settings = ParseSettings(c.text);
    EXPECT_EQ(settings.approvedTools, c.approved) << c.what;
    EXPECT_EQ(settings.serial, c.serial) << c.what;
    EXPECT_EQ(settings.malformed, c.malformed) << c.what;
  }
  // record_paths: the whole path unless it says name; a value it cannot read is named, unused.
  EXPECT_EQ(ParseSettings("record_paths = name\n").recordPaths, RecordPaths::kName);
  EXPECT_EQ(ParseSettings("record_paths=path\n").recordPaths, RecordPaths::kWhole);
  EXPECT_EQ(ParseSettings("x=y\n").recordPaths, RecordPaths::kWhole);
  const Settings names = ParseSettings("record_paths=names\n");
  EXPECT_EQ(names.recordPaths, RecordPaths::kWhole);
  EXPECT_EQ(names.malformed, std::vector<std::string>{"record_paths=names"});
  EXPECT_EQ(conversion::KeptPaths(R"(D:\张三\a.txt; /home/b/b.txt)", RecordPaths::kName),
            "a.txt; b.txt");

  const Settings labels =
      ParseSettings("serial = yes\nserial_pattern = ^[A-Z]{3}[0-9]{3}$\nudi_ais = 01 21 10 17\n");
  EXPECT_EQ(labels.unreadableSerial, "yes");
  EXPECT_EQ(labels.serialPattern, "^[A-Z]{3}[0-9]{3}$");
  EXPECT_EQ(labels.udiAis, (std::vector<std::string>{"01", "21", "10", "17"}));
}

// A runner that runs programs for real, and does something to the tool's file right before it
// starts it, as someone swapping the file between its check and its start would.
class MeddlingRunner : public platform::ProcessRunner {
 public:
  platform::StartResult Start(const platform::ProcessRequest& request) override {
    ++started;
    if (beforeStart) {
      beforeStart();
    }
    return real.Start(request);
  }
  std::vector<platform::RunningProgram> FindRunning(std::string_view fileName) override {
    return real.FindRunning(fileName);
  }
  std::function<void()> beforeStart;
  int started = 0;

 private:
  platform::SystemProcessRunner real;
};

class ToolApprovalTest : public ::testing::Test {
 protected:
  ToolApprovalTest() {
    environment.Set("XDG_DATA_HOME", folder.Path("data"));
    std::filesystem::create_directories(test::FsPath(program));
    test::CopyProgram(test::SimulatorPath(), tool);
    test::WriteBytes(hex, ":10B000000102030405060708090A0B0C0D0E0F10B8\r\n:00000001FF\r\n");
    request.hexPath = hex;
    request.programFolder = program;
  }
  void Approve(const std::string& digests) {
    test::WriteBytes(program + "Q73_Fit.ini",
                     "record_folder=" + folder.Path("records") + "\ntool_sha256=" + digests + "\n");
  }
  std::string Record() const {
    return record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  }
  std::optional<record::BurnRecord> LastRecord() const {
    std::optional<record::BurnRecord> last;
    record::RecordReader reader(Record());
    while (std::optional<record::BurnRecord> line = reader.Next()) {
      last = std::move(line);
    }
    return last;
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  std::string program = folder.Path("program") + platform::kPathSeparator;
  std::string tool = program + "flashloader.exe";
  std::string hex = folder.Path("fit.hex");
  BurnRequest request;
  MeddlingRunner runner;
};

TEST_F(ToolApprovalTest, OnlyAnApprovedToolRuns) {
  const std::string digest = platform::Sha256OfFile(tool).value();
  Approve(kA + ", " + digest);
  const RecordedBurn approved = BurnAndRecord(runner, request);
  EXPECT_TRUE(approved.outcome.succeeded()) << approved.outcome.detail;
  EXPECT_EQ(approved.record.toolSha256, digest);
  EXPECT_EQ(runner.started, 1);

  Approve(kA + " " + kB);
  const RecordedBurn refused = BurnAndRecord(runner, request);
  EXPECT_EQ(refused.outcome.kind, BurnOutcome::Kind::kToolNotApproved);
  EXPECT_EQ(refused.outcome.detail, "没有开始烧录:flashloader.exe(" + tool +
                                        ")不是认可的版本,SHA-256 " + digest +
                                        "。认可的版本写在 Q73_Fit.ini 的 tool_sha256 中。");
  EXPECT_EQ(runner.started, 1);  // Nothing started.
  EXPECT_FALSE(refused.recordable());
  record::RecordReader reader(Record());
  ASSERT_TRUE(reader.Next());
  EXPECT_FALSE(reader.Next()) << "a refused burn is no attempt";

  // A settings file that names approved tools but cannot be read whole keeps every tool out.
  test::WriteBytes(program + "Q73_Fit.ini", "tool_sha256=" + digest + "\n\xFF\xFE\xFD");
  const RecordedBurn unreadable = BurnAndRecord(runner, request);
  EXPECT_EQ(unreadable.outcome.kind, BurnOutcome::Kind::kToolNotApproved);
  EXPECT_EQ(runner.started, 1);
}

// Someone who may write the approved tool's file changes it after its check, before its start,
// when the attempt's journal appears: the bytes that were checked are the bytes that run, and the
// record names them. On Windows the held file cannot be changed, removed or renamed at all; on
// Linux every change goes through, and the sealed copy of what was checked runs.
TEST_F(ToolApprovalTest, TheToolChangedAfterItsCheckIsNotWhatRuns) {
  const std::string image = folder.Path("image.txt");
  const std::string rogueRan = folder.Path("rogue-ran");
  environment.Set("FLASHSIM_IMAGE", image);
  // Another program for the tool's place: it writes no image, but the marker. (The tool gets
  // "program FILE -v" and starts in its folder: a shell runs ./program.)
  const std::string other = program + "other.exe";
  test::WriteBytes(program + "program", "touch '" + rogueRan + "'\n");
  auto makeOther = [&] {
#ifdef _WIN32
    test::WriteBytes(other, "not a program");
#else
    test::CopyProgram("/bin/sh", other);
#endif
  };
  auto rewriteInPlace = [&] {
    std::ofstream file(test::FsPath(tool), std::ios::binary | std::ios::in | std::ios::out);
    file << test::ReadBytes(other);
    return static_cast<bool>(file.flush());
  };
  auto renameOver = [&] { return platform::MoveOver(other, tool); };
  auto remove = [&] {
    std::error_code error;
    return std::filesystem::remove(test::FsPath(tool), error);
  };
  auto renameAway = [&] {
    std::error_code error;
    std::filesystem::rename(test::FsPath(tool), test::FsPath(tool + ".old"), error);
    return !error;
  };
  // The tool's folder renamed, and another put in its place with another flashloader.exe.
  const std::string folderAway = folder.Path("program.old");
  auto replaceFolder = [&] {
    std::error_code error;
    std::filesystem::rename(test::FsPath(folder.Path("program")), test::FsPath(folderAway), error);
    if (error) {
      return false;
    }
    std::filesystem::create_directories(test::FsPath(program));
    std::filesystem::copy_file(test::FsPath(folderAway + "/other.exe"), test::FsPath(tool));
    std::filesystem::copy_file(test::FsPath(folderAway + "/program"),
                               test::FsPath(program + "program"));
    return true;
  };
  struct Case {
    const char* what;
    bool script;  // The approved tool is a shell script that runs the simulator.
    std::function<bool()> change;
  };
  const Case cases[] = {
      {"machine code rewritten in place", false, rewriteInPlace},
      {"machine code renamed over", false, renameOver},
      {"machine code removed", false, remove},
      {"machine code renamed away", false, renameAway},
      {"its folder replaced", false, replaceFolder},
#ifndef _WIN32
      {"a script renamed over", true, renameOver},
      {"a script rewritten in place", true, rewriteInPlace},
#endif
  };
  for (const Case& c : cases) {
    std::filesystem::remove(test::FsPath(image));
    std::filesystem::remove(test::FsPath(rogueRan));
    makeOther();
    if (c.script) {
      test::WriteBytes(tool, "#!/bin/sh\nexec '" + test::SimulatorPath() + "' \"$@\"\n");
      std::filesystem::permissions(test::FsPath(tool), std::filesystem::perms::owner_all);
    } else {
      test::CopyProgram(test::SimulatorPath(), tool);
    }
    const std::string approved = platform::Sha256OfFile(tool).value();
    Approve(approved);
    // The watcher: it changes the tool as soon as the attempt's journal appears, and the start
    // waits for it, so that the change falls between the check and the start.
    const std::string journals = record::JournalFolder(Record());
    std::promise<bool> changed;
    std::thread watcher([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (platform::FilesIn(journals).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      changed.set_value(c.change());
    });
    std::future<bool> done = changed.get_future();
    runner.beforeStart = [&] { done.wait_for(std::chrono::seconds(20)); };
    const RecordedBurn burn = BurnAndRecord(runner, request);
    watcher.join();
    const bool wentThrough = done.get();
#ifdef _WIN32
    EXPECT_FALSE(wentThrough) << c.what << ": a held program file stays as it is";
#else
    EXPECT_TRUE(wentThrough) << c.what << ": POSIX cannot forbid it";
#endif
    EXPECT_TRUE(burn.outcome.succeeded()) << c.what << ": " << burn.outcome.detail;
    EXPECT_TRUE(test::Exists(image)) << c.what << ": the approved program ran";
    EXPECT_FALSE(test::Exists(rogueRan)) << c.what << ": the other program ran";
    EXPECT_EQ(burn.record.toolSha256, approved) << c.what;
    const std::optional<record::BurnRecord> last = LastRecord();
    ASSERT_TRUE(last) << c.what;
    EXPECT_EQ(last->toolSha256, approved) << c.what << ": the record names what ran";
    std::filesystem::remove(test::FsPath(tool + ".old"));
    if (test::Exists(folderAway)) {
      std::filesystem::remove_all(test::FsPath(program));
      std::filesystem::rename(test::FsPath(folderAway), test::FsPath(folder.Path("program")));
    }
  }
}

// The record names the bytes that ran, worked out at every burn: a tool replaced by another of
// the same size whose time of change is set back, as someone hiding the change would, is named
// by its own SHA-256, with or without tool_sha256.
TEST_F(ToolApprovalTest, TheRecordNamesTheBytesThatRanWhateverTheFileLooksLike) {
  test::WriteBytes(program + "Q73_Fit.ini", "record_folder=" + folder.Path("records") + "\n");
  const RecordedBurn first = BurnAndRecord(runner, request);
  ASSERT_TRUE(first.outcome.succeeded()) << first.outcome.detail;
  EXPECT_EQ(first.record.toolSha256, platform::Sha256OfFile(tool).value());

  // One letter of the compiler's note, or of the stub that DOS shows, changed: the same size,
  // still the simulator.
  std::string bytes = test::ReadBytes(tool);
  size_t at = bytes.find("GCC: (");
  if (at == std::string::npos) {
    at = bytes.find("This program cannot");
  }
  ASSERT_NE(at, std::string::npos);
  bytes[at] = bytes[at] == 'G' ? 'g' : 't';
  const auto changed = std::filesystem::last_write_time(test::FsPath(tool));
  test::WriteBytes(tool, bytes);
  std::filesystem::last_write_time(test::FsPath(tool), changed);
  const std::string replaced = platform::Sha256OfBytes(bytes).value();
  ASSERT_NE(replaced, first.record.toolSha256);

  const RecordedBurn second = BurnAndRecord(runner, request);
  ASSERT_TRUE(second.outcome.succeeded()) << second.outcome.detail;
  EXPECT_EQ(second.record.toolSha256, replaced);
  EXPECT_EQ(LastRecord()->toolSha256, replaced);
  Approve(replaced);
  const RecordedBurn approved = BurnAndRecord(runner, request);
  ASSERT_TRUE(approved.outcome.succeeded()) << approved.outcome.detail;
  EXPECT_EQ(LastRecord()->toolSha256, replaced);
}

// A flashloader.exe found through PATH, in a folder that others than the administrators may
// change, runs only when tool_sha256 approves it; the refusal names the folder. A link on the
// tool's path is refused, wherever it was found.
TEST_F(ToolApprovalTest, AToolOnThePathRunsOnlyApprovedOrFromTheAdministratorsFolder) {
  std::filesystem::remove(test::FsPath(tool));
  const std::string onPath = folder.Path("tools") + platform::kPathSeparator;
  std::filesystem::create_directories(test::FsPath(onPath));
  test::CopyProgram(test::SimulatorPath(), onPath + "flashloader.exe");
  // Writable by everyone, as a folder of a user's or a shared one is.
  std::filesystem::permissions(test::FsPath(onPath), std::filesystem::perms::all);
  request.searchPath = onPath;
  test::WriteBytes(program + "Q73_Fit.ini", "record_folder=" + folder.Path("records") + "\n");
  const RecordedBurn refused = BurnAndRecord(runner, request);
  EXPECT_EQ(refused.outcome.kind, BurnOutcome::Kind::kToolNotApproved);
  EXPECT_EQ(refused.outcome.detail,
            "没有开始烧录:flashloader.exe(" + onPath +
                "flashloader.exe)是在 PATH 中找到的,但它或它所在的文件夹 " + onPath +
                " 不只是管理员可以改动,谁都可能放一个同名的程序进去。请把 flashloader.exe "
                "放到本程序的文件夹,或放到只有管理员能写的文件夹,或在 Q73_Fit.ini 的 tool_sha256 "
                "中认可它的版本。");
  EXPECT_EQ(runner.started, 0);

  Approve(platform::Sha256OfFile(onPath + "flashloader.exe").value());
  const RecordedBurn approved = BurnAndRecord(runner, request);
  EXPECT_TRUE(approved.outcome.succeeded()) << approved.outcome.detail;
  EXPECT_EQ(approved.record.toolPath, onPath + "flashloader.exe");
  EXPECT_EQ(runner.started, 1);
}

// The program's bytes fixed for the run, their path walked without following a link: a file of
// ours is not the administrators' alone, a link on the way or the file itself a link is named;
// on Linux a program of the system's, root's like every folder above it, is theirs.
TEST(FixProgram, WalksThePathWithoutFollowingALink) {
#ifndef _WIN32
  const platform::FixedProgram fromSystem = platform::FixProgram("/usr/bin/env");
  ASSERT_TRUE(fromSystem) << fromSystem.link;
  EXPECT_TRUE(fromSystem.administratorsOnly);
  EXPECT_EQ(platform::Sha256Of(fromSystem.file), platform::Sha256OfFile("/usr/bin/env"));
#endif
  test::ScratchFolder folder;
  const std::string real = folder.Path("real");
  std::filesystem::create_directories(test::FsPath(real));
  const std::string program = real + platform::kPathSeparator + "flashloader.exe";
  test::CopyProgram(test::SimulatorPath(), program);
  const platform::FixedProgram ours = platform::FixProgram(program);
  ASSERT_TRUE(ours);
  EXPECT_FALSE(ours.administratorsOnly);
  EXPECT_EQ(platform::Sha256Of(ours.file), platform::Sha256OfFile(program));

  std::error_code error;
  std::filesystem::create_directory_symlink(test::FsPath(real), test::FsPath(folder.Path("link")),
                                            error);
  if (error) {
    GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  }
  const platform::FixedProgram throughLink =
      platform::FixProgram(folder.Path("link") + platform::kPathSeparator + "flashloader.exe");
  EXPECT_FALSE(throughLink);
  EXPECT_EQ(throughLink.link, folder.Path("link"));
  std::filesystem::create_symlink(test::FsPath(program), test::FsPath(folder.Path("linked.exe")),
                                  error);
  const platform::FixedProgram fileLink = platform::FixProgram(folder.Path("linked.exe"));
  EXPECT_FALSE(fileLink);
  EXPECT_EQ(fileLink.link, folder.Path("linked.exe"));
}

// The version is read from the bytes that run: once for the same bytes, again whenever they
// differ from the last read (other bytes under the same name, another program), and again after
// a read that gave none.
TEST(IdentifyTool, ReadsTheVersionAgainWheneverTheBytesDiffer) {
  test::ScratchFolder folder;
  const std::string program = folder.Path("flashloader.exe");
  const std::string other = folder.Path("other.exe");
  // Bytes no other test identifies: the simulator with a mark of this run after it.
  const auto make = [&](const std::string& path, const std::string& mark) {
    test::CopyProgram(test::SimulatorPath(), path);
    std::ofstream(test::FsPath(path), std::ios::binary | std::ios::app) << mark << program;
  };
  int reads = 0;
  std::string answer;
  const VersionReader reader = [&](const std::string&) {
    ++reads;
    return answer;
  };
  const auto identify = [&](const std::string& path) {
    return IdentifyTool(platform::FixProgram(path), path, reader);
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    const std::string* path;
    std::string answer;  // What reading the version gives now.
    int reads;           // Reads so far, after this step.
    std::string version;
  };
  const std::vector<Step> steps = {
      {"first bytes", [&] { make(program, "one"); }, &program, "1.0.0.1", 1, "1.0.0.1"},
      {"the same bytes again", [] {}, &program, "9.9.9.9", 1, "1.0.0.1"},
      {"other bytes under the name", [&] { make(program, "two"); }, &program, "1.0.0.2", 2,
       "1.0.0.2"},
      {"another program", [&] { make(other, "three"); }, &other, "", 3, ""},
      {"no version read: read again", [] {}, &other, "3.0.0.0", 4, "3.0.0.0"},
      {"back to the first name's bytes", [] {}, &program, "1.0.0.2", 5, "1.0.0.2"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    answer = step.answer;
    const ToolIdentity identity = identify(*step.path);
    EXPECT_EQ(identity.sha256, platform::Sha256OfFile(*step.path));
    EXPECT_EQ(reads, step.reads);
    EXPECT_EQ(identity.version, step.version);
  }
}

#ifdef _WIN32
// The rights that leave a folder or a file to the administrators alone, as Program Files' do,
// and those that do not. (Wine calls every file its user's, whatever rights it is given: the
// descriptors are made here.)
TEST(RightsLeaveItToAdministrators, AsTheOwnerAndTheAccessListSay) {
  const std::wstring trustedInstaller =
      L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  struct Case {
    const char* what;
    std::wstring descriptor;  // SDDL
    bool only;
  };
  const Case cases[] = {
      {"Program Files",
       L"O:" + trustedInstaller + L"D:P(A;;FA;;;" + trustedInstaller +
           L")(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)"
           L"(A;OICIIO;GA;;;SY)(A;OICIIO;GA;;;BA)(A;OICIIO;GXGR;;;BU)",
       true},
      {"made by an administrator", L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
       true},
      {"users denied, administrators allowed", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", true},
      {"users may change it", L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", false},
      {"anyone signed in may make a folder in it", L"O:BAD:(A;;FA;;;BA)(A;;0x4;;;AU)", false},
      {"everyone may change its rights", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;WD)", false},
      {"a user owns it", L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)(A;;0x1200a9;;;BU)", false},
      {"no access list: everyone may do everything", L"O:BA", false},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        c.descriptor.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << c.what;
    EXPECT_EQ(platform::RightsLeaveItToAdministrators(descriptor), c.only) << c.what;
    LocalFree(descriptor);
  }
}
#endif

#ifndef _WIN32
// The sealed copy runs as a program of its own name, so that another burn sees a flashloader.exe
// running, machine code or script (here one that waits for the simulator it starts).
TEST_F(ToolApprovalTest, TheSealedCopyIsSeenAsAFlashloaderThatRuns) {
  for (const bool script : {false, true}) {
    if (script) {
      test::WriteBytes(tool, "#!/bin/sh\n'" + test::SimulatorPath() + "' \"$@\"\n");
      std::filesystem::permissions(test::FsPath(tool), std::filesystem::perms::owner_all);
    } else {
      test::CopyProgram(test::SimulatorPath(), tool);
    }
    Approve(platform::Sha256OfFile(tool).value());
    environment.Set("FLASHSIM_RUN_MS", "2000");
    std::vector<platform::RunningProgram> seen;
    BurnEvents events;
    events.tick = [&](int) {
      if (seen.empty()) {
        seen = platform::RunningProgramsNamed("flashloader.exe");
      }
    };
    const RecordedBurn burn = BurnAndRecord(runner, request, events);
    EXPECT_TRUE(burn.outcome.succeeded()) << burn.outcome.detail;
    EXPECT_EQ(seen.size(), 1u) << (script ? "script" : "machine code");
  }
}
#endif

}  // namespace
}  // namespace q73::programming
