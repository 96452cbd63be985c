/*
 * Checks how paths split into directory and stem and which count as absolute, with literals for
 * each platform's separators and shared edge cases last.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace q73::platform {
namespace {

TEST(Paths, DirectoryStemAndAbsoluteness) {
#ifdef _WIN32
  EXPECT_EQ(DirectoryOf(R"(C:\A\B\Q73_Fit.exe)"), R"(C:\A\B\)");
  EXPECT_EQ(FileStem(R"(C:\Tools\Q73_Fit.exe)"), "Q73_Fit");
  EXPECT_TRUE(IsAbsolutePath(R"(C:\Tools)"));
  EXPECT_TRUE(IsAbsolutePath(R"(\\server\share)"));
  EXPECT_FALSE(IsAbsolutePath(R"(\Tools)"));  // Depends on the current drive.
  EXPECT_FALSE(IsAbsolutePath("Tools"));
#else
  EXPECT_EQ(DirectoryOf("/a/b/q73fit"), "/a/b/");
  // The dot in folder b.c must not be taken for the start of the extension.
  EXPECT_EQ(FileStem("/a/b.c/q73fit.exe"), "q73fit");
  EXPECT_TRUE(IsAbsolutePath("/a"));
  EXPECT_FALSE(IsAbsolutePath("a/b"));
#endif
  EXPECT_EQ(DirectoryOf("Q73_Fit.exe"), "");  // No separator: no directory.
  // A leading dot belongs to the name, so the stem is not empty.
  EXPECT_EQ(FileStem(".profile"), ".profile");
  EXPECT_FALSE(IsAbsolutePath(""));
}

}  // namespace
}  // namespace q73::platform
