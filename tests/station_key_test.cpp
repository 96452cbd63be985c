// The station's key: where it is kept and how, what it signs, and what verify-record and the
// report then find when the record or a journal was written by anyone else: a journal planted
// under this computer's name, a record rewritten and chained anew without the key, a published
// key replaced together with the lines, and lines of versions before keys.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_identity.h"
#include "record/folder_check.h"
#include "record/record_chain.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/station_key.h"
#include "record/texts.h"
#include "tests/rewritten_record.h"
#include "tests/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace q73::record {
namespace {

BurnRecord Burn(const std::string& time, const std::string& serial) {
  BurnRecord burn;
  burn.startTime = time;
  burn.durationMs = 4100;
  burn.outcome = "成功";
  burn.exitCode = 0u;
  burn.hexPath = "C:\\Q73\\dst_q73_parameters.hex";
  burn.sha256 = std::string(64, 'a');
  burn.user = "tech";
  burn.computer = platform::ComputerName();
  burn.serial = serial;
  return burn;
}

class StationKeyTest : public ::testing::Test {
 public:
  StationKeyTest() { environment.Set("XDG_DATA_HOME", folder.Path("data")); }
  std::string Folder() const { return folder.Path("records") + platform::kPathSeparator; }
  std::string Record() const { return RecordPath(Folder()); }
  std::string Station() const { return ComputerFileName(platform::ComputerName()); }
  void Append(const BurnRecord& burn) { ASSERT_TRUE(AppendBurnRecord(Record(), burn).ok); }
  FolderCheck Check(const std::map<std::string, std::set<std::string>>& pinned = {}) {
    FolderCheckOptions options;
    options.pinnedKeys = pinned;
    return CheckRecordFolder(Folder(), options,
                             [](size_t, const BurnRecord&, const AttemptPlace&, bool) {});
  }
  static std::string All(const FolderCheck& check) {
    std::string said;
    for (const auto* texts : {&check.problems, &check.notices, &check.stationKeys}) {
      for (const std::string& text : *texts) {
        said += text + "\n";
      }
    }
    return said;
  }

  test::ScratchFolder folder;
  test::EnvironmentGuard environment;
};

TEST_F(StationKeyTest, MadeAtTheFirstLineKeptPrivateAndPublished) {
#ifndef _WIN32  // On Windows the machine's key is every test's.
  EXPECT_FALSE(LoadOwnKey(/*make=*/false).has_value());
#endif
  Append(Burn("2026-12-01T09:00:00+08:00", "SN1"));
  const std::optional<OwnKey> key = LoadOwnKey(false);
  ASSERT_TRUE(key.has_value());
#ifdef _WIN32
  EXPECT_EQ(key->path, platform::MachineDataFolder().value_or("") + "station-key.bin");
#else
  EXPECT_EQ(key->path, folder.Path("data") + "/q73fit/station-key.bin");
  struct stat info {};
  ASSERT_EQ(stat(key->path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  // Published beside the records, the same key as read back in PEM.
  const std::string pem = test::ReadBytes(StationsFolder(Folder()) + Station() + ".pem");
  EXPECT_EQ(PointOfPem(pem), key->key.publicPoint);
  EXPECT_TRUE(platform::IsSha256Text(key->fingerprint));
  const FolderCheck check = Check();
  EXPECT_TRUE(check.Verified()) << All(check);
  EXPECT_EQ(check.stationKeys,
            std::vector<std::string>{StationKeyText(Station(), key->fingerprint, 2)});

  // A published key replaced by another: the station says so at its next line and puts its own
  // back.
  test::WriteBytes(StationsFolder(Folder()) + Station() + ".pem",
                   PublicKeyPem(platform::NewSigningKey()->publicPoint));
  const AppendResult next = AppendBurnRecord(Record(), Burn("2026-12-01T09:01:00+08:00", "SN2"));
  ASSERT_TRUE(next.ok);
  EXPECT_EQ(next.notices, std::vector<std::string>{PublishedKeyDiffersText(
                              StationsFolder(Folder()) + Station() + ".pem")});
  EXPECT_EQ(test::ReadBytes(StationsFolder(Folder()) + Station() + ".pem"), pem);
}

// A copy of a real line with its serial changed, planted as a journal under this computer's
// name: never chained in, named, and the record stays as it was; burns go on.
TEST_F(StationKeyTest, AForgedJournalIsNamedAndNeverTakenIn) {
  Append(Burn("2026-12-01T09:00:00+08:00", "SN1"));
  const std::string before = test::ReadBytes(Record());
  BurnRecord forged;
  ASSERT_EQ(ReadRecordLine(test::FileLines(Record())[1], forged), LineKind::kRecord);
  forged.serial = "FORGED9";
  forged.chain.clear();
  const std::string planted = JournalFolder(Record()) + Station() + "-20200101000000-1-1.csv";
  // Another computer's line under this computer's name, signed with this station's key: not
  // its journal either.
  BurnRecord elsewhere = Burn("2026-12-01T09:05:00+08:00", "SN5");
  elsewhere.computer = "LINE-7";
  elsewhere.attemptId = Station() + "-20261201090500000-1-1";
  AttemptJournal::Begin(Record(), elsewhere).Leave();
  test::WriteBytes(planted, ChainedLine(RecordLineBody(forged), ""));

  const Recovery recovery = RecoverUnfinishedAttempts(Record());
  EXPECT_TRUE(recovery.recovered.empty());
  EXPECT_EQ(recovery.error, "");
  ASSERT_EQ(recovery.foreign.size(), 2u);
  EXPECT_EQ(recovery.foreign[0], planted);
  const std::vector<std::string> log = RecoveryLines(recovery);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "烧录记录:" + ForeignJournalText(planted));
  EXPECT_EQ(test::ReadBytes(Record()), before);
  EXPECT_TRUE(std::filesystem::exists(test::FsPath(planted)));

  const FolderCheck check = Check();
  EXPECT_FALSE(check.Verified());
  EXPECT_NE(All(check).find(ForeignJournalText(planted)), std::string::npos) << All(check);
  EXPECT_TRUE(check.journals.empty());
  // The next burn goes in as ever.
  Append(Burn("2026-12-01T09:10:00+08:00", "SN2"));
  EXPECT_TRUE(CheckRecordChain(Record(), "").intact());
}

// Rewritten and chained anew without the key (a failure made a success, a line's signature
// moved to another line's body), or signed with a key of the forger's own that he published in
// place of the station's: verify-record fails on the first such line, the last only with the
// fingerprint noted on paper pinned.
TEST_F(StationKeyTest, ARecordWrittenAnewWithoutTheKeyFails) {
  Append(Burn("2026-12-01T09:00:00+08:00", "SN1"));
  BurnRecord failed = Burn("2026-12-01T09:01:00+08:00", "SN2");
  failed.outcome = "失败";
  failed.exitCode = 1u;
  Append(failed);
  Append(Burn("2026-12-01T09:02:00+08:00", "SN3"));
  const std::string intact = test::ReadBytes(Record());
  const std::string fingerprint = LoadOwnKey(false)->fingerprint;
  const std::string pem = test::ReadBytes(StationsFolder(Folder()) + Station() + ".pem");

  test::Rechain(Record(), [](std::string& body, const std::string&) {
    if (const size_t at = body.find(",失败,1,"); at != std::string::npos) {
      body.replace(at, std::string(",失败,1,").size(), ",成功,0,");
    }
  });
  FolderCheck check = Check();
  EXPECT_TRUE(CheckRecordChain(Record(), "").intact()) << "the chain alone cannot tell";
  ASSERT_FALSE(check.Verified());
  // From the changed line on: every later line was signed after a chain that is no longer there.
  EXPECT_EQ(check.problems[0], Record() + ":" + SignatureProblemText(3, kSignatureDoesNotHold, 2));

  // Signed by the forger's own key, published in the station's place.
  test::WriteBytes(Record(), intact);
  const platform::SigningKey forger = *platform::NewSigningKey();
  OwnKey forgers{forger, KeyFingerprint(forger.publicPoint), "", false};
  test::Rechain(Record(), [&](std::string& body, const std::string& chain) {
    if (const size_t at = body.find(",失败,1,"); at != std::string::npos) {
      body.replace(at, std::string(",失败,1,").size(), ",成功,0,");
    }
    const std::string part(SignedPart(body));
    body = part + "," + SignatureField(forgers, chain, part);
  });
  test::WriteBytes(StationsFolder(Folder()) + Station() + ".pem", PublicKeyPem(forger.publicPoint));
  check = Check();
  EXPECT_TRUE(check.Verified()) << All(check);
  EXPECT_EQ(check.stationKeys,
            std::vector<std::string>{StationKeyText(Station(), forgers.fingerprint, 2)})
      << "the fingerprint shown is not the one on paper";
  check = Check({{Station(), {fingerprint}}});
  EXPECT_FALSE(check.Verified());
  EXPECT_NE(All(check).find(PublishedNotPinnedText(Station(), forgers.fingerprint)),
            std::string::npos)
      << All(check);
  EXPECT_NE(All(check).find(PinnedKeyMissingText(Station(), fingerprint)), std::string::npos);
  EXPECT_NE(All(check).find(SignatureProblemText(2, kSignatureKeyUnknown, 3)), std::string::npos);

  // With the station's own key back, the pin holds.
  test::WriteBytes(Record(), intact);
  test::WriteBytes(StationsFolder(Folder()) + Station() + ".pem", pem);
  check = Check({{Station(), {fingerprint}}});
  EXPECT_TRUE(check.Verified()) << All(check);
}

// Lines of the version before keys, then this version's: the older ones verify by their chain
// alone, and what is signed is said from its first line on. A station installed anew (its key
// gone) signs with a new key: told when it is made, and by verify-record from where it begins,
// the lines of the earlier key still verifying.
TEST_F(StationKeyTest, OlderLinesByTheirChainAndANewKeyFromWhereItBegins) {
  std::string text = std::string(kByteOrderMark) +
                     "开始时间,用时(毫秒),结果,退出码,HEX文件,SHA-256,参数文件,用户,计算机名,"
                     "烧录工具,工具最后输出,备注,工具SHA-256,工具版本,设备序列号,GTIN,批号,尝试,"
                     "链\r\n";
  std::string chain(kChainStart);
  for (const char* serial : {"OLD1", "OLD2"}) {
    BurnRecord old = Burn("2026-11-01T09:00:00+08:00", serial);
    std::string body = RecordLineBody(old);
    body.pop_back();  // No 签名 column: 18 fields before the chain.
    chain = ChainAfter(chain, body);
    text += body + "," + chain + "\r\n";
  }
  std::filesystem::create_directories(test::FsPath(Folder()));
  test::WriteBytes(Record(), text);
  Append(Burn("2026-12-01T09:00:00+08:00", "SN1"));
  const std::string first = LoadOwnKey(false)->fingerprint;
  FolderCheck check = Check();
  EXPECT_TRUE(check.Verified()) << All(check);
  EXPECT_EQ(check.stationKeys, std::vector<std::string>{StationKeyText(Station(), first, 4)})
      << "the header (renewed), two older lines, then the first signed line";

  std::filesystem::remove(test::FsPath(LoadOwnKey(false)->path));
  const AppendResult next = AppendBurnRecord(Record(), Burn("2026-12-01T09:01:00+08:00", "SN2"));
  ASSERT_TRUE(next.ok);
  const std::optional<OwnKey> again = LoadOwnKey(false);
  ASSERT_TRUE(again.has_value());
  ASSERT_NE(again->fingerprint, first);
  EXPECT_EQ(next.notices, std::vector<std::string>{KeyMadeText(again->fingerprint, again->path)});
  EXPECT_TRUE(std::filesystem::exists(
      test::FsPath(StationsFolder(Folder()) + Station() + "." + first.substr(0, 16) + ".pem")));
  check = Check();
  EXPECT_TRUE(check.Verified()) << All(check);
  EXPECT_EQ(check.notices,
            std::vector<std::string>{KeyChangedText(Station(), 5, again->fingerprint)});
  // Pinned, only the keys on paper sign: both, or the record fails where the other begins.
  EXPECT_TRUE(Check({{Station(), {first, again->fingerprint}}}).Verified());
  check = Check({{Station(), {first}}});
  EXPECT_NE(All(check).find(SignatureProblemText(5, kSignatureKeyUnknown, 1)), std::string::npos)
      << All(check);
}

}  // namespace
}  // namespace q73::record
