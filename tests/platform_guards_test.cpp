// The OS guards a burn stands on: a file held so nothing replaces it, a lock the whole
// computer sees, and text decoded however it was saved.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/file_system.h"
#include "platform/machine_lock.h"
#include "platform/system_error.h"
#include "platform/text_decoding.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace q73::platform {
namespace {

TEST(HoldForReading, NothingReplacesAHeldFileUntilItIsLetGo) {
  test::ScratchFolder folder;
  const std::string held = folder.Path("dst.hex");
  const std::string replacement = folder.Path("new.hex");
  test::WriteBytes(held, "burnt");
  {
    const UniqueHandle hold = HoldForReading(held);
    ASSERT_TRUE(hold);
    test::WriteBytes(replacement, "other");
    EXPECT_FALSE(MoveIntoPlace(replacement, held));
    EXPECT_EQ(LastSystemError(), FileHeldError());
    EXPECT_EQ(test::ReadBytes(held), "burnt");
    // Others may still read it, as the programmer does.
    EXPECT_TRUE(OpenForReading(held));
#ifdef _WIN32
    // On Windows nobody may write or delete it either.
    EXPECT_EQ(CreateFileW(test::FsPath(held).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(test::FsPath(held).c_str()));
#endif
  }
  EXPECT_TRUE(MoveIntoPlace(replacement, held));
  EXPECT_EQ(test::ReadBytes(held), "other");
  EXPECT_FALSE(HoldForReading(folder.Path("none.hex")));
}

TEST(MachineLock, OneHolderAtATimeAndAnEndedHolderLetsGo) {
  // Another holder is another thread here: on Windows the lock belongs to the thread.
  std::promise<void> taken, letGo;
  std::thread other([&] {
    const MachineLock::Attempt attempt = MachineLock::TryTake("q73-test-lock");
    EXPECT_TRUE(attempt.lock.has_value());
    taken.set_value();
    letGo.get_future().wait();
  });
  taken.get_future().wait();
  const MachineLock::Attempt refused = MachineLock::TryTake("q73-test-lock");
  EXPECT_FALSE(refused.lock.has_value());
  EXPECT_TRUE(refused.heldElsewhere);
  letGo.set_value();
  other.join();
  const MachineLock::Attempt mine = MachineLock::TryTake("q73-test-lock");
  EXPECT_TRUE(mine.lock.has_value());
  EXPECT_FALSE(mine.heldElsewhere);
}

TEST(DecodeText, ReadsEachWayPeopleSaveText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8", "记录=1", "记录=1"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF记录", "记录"},
      {"UTF-16 little-endian", std::string("\xFF\xFE\xB0\x8B\x55\x5F\x0D\x00\x0A\x00", 10),
       "记录\r\n"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\x8B\xB0\x5F\x55", 6), "记录"},
      {"UTF-16 with a character beyond the first plane", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
       "\xF0\x9F\x98\x80"},
      {"UTF-16 cut in half a unit", std::string("\xFF\xFE\x41\x00\x42", 5), "A\xEF\xBF\xBD"},
      {"a lone surrogate", std::string("\xFF\xFE\x00\xD8\x41\x00", 6),
       "\xEF\xBF\xBD"
       "A"},
      {"ANSI (GBK) is not UTF-8", "\xBC\xC7\xC2\xBC", AnsiToUtf8("\xBC\xC7\xC2\xBC")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeText(c.bytes), c.text) << c.what;
  }
  EXPECT_TRUE(IsUtf8(AnsiToUtf8("\xBC\xC7\xC2\xBC\xFF")));  // Whatever the code page.
  EXPECT_FALSE(IsUtf8("\xC0\x80"));                         // Overlong.
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));                     // A surrogate.
#ifdef _WIN32
  if (GetACP() == 936) {
    EXPECT_EQ(DecodeText("\xBC\xC7\xC2\xBC"), "记录");
  }
#endif
}

}  // namespace
}  // namespace q73::platform
