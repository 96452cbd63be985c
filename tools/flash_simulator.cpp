// flashsim: behaves like the programmer flashloader.exe as far as Q73_Fit can tell.
//
//   flashsim program FILE.hex -v
//
// It reads the HEX file and writes the memory image it would program to the file named by
// FLASHSIM_IMAGE, one line per row of 16 bytes (cut short where the data begins or ends
// within a row): the address as 8 hex digits, a blank, the bytes as hex digits. Before it programs,
// it says so on stdout and checks that this write succeeded, as a careful programmer does; when it
// did not, it stops with exit code 9 and programs nothing. It exits 0, or non-zero with the reason
// on stderr when the command line or the HEX file is wrong. For the failure cases:
//   FLASHSIM_ARGS=FILE      write the arguments received to FILE, one per line, first
//   FLASHSIM_RUN_MS=N       keep running N milliseconds before doing anything else
//   FLASHSIM_EXIT_CODE=N    exit with N once done
//   FLASHSIM_SIGNAL=N       (POSIX) end by raising signal N once done
//   FLASHSIM_CWD=FILE       write the folder it runs in to FILE
//   FLASHSIM_CHATTER=N      first write N lines "progress 1" ... "progress N" to stdout
//   FLASHSIM_PROBE=N,FILE   write to FILE what its handle (descriptor) N leads to: the file's
//                           path, or nothing when N is not open in it
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/intel_hex_reader.h"
#include "platform/console.h"
#include "platform/paths.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16_win32.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

using q73::platform::EnvironmentVariable;
using q73::platform::WriteError;

std::filesystem::path FromUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

int NumberFrom(const char* name, int fallback) {
  const auto text = EnvironmentVariable(name);
  return text && !text->empty() ? std::atoi(text->c_str()) : fallback;
}

bool WriteImage(const std::string& path, const q73::conversion::HexImage& image) {
  std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
  for (const auto& range : image.ranges) {
    for (size_t i = 0; i < range.bytes.size(); ++i) {
      const std::uint32_t address = range.address + static_cast<std::uint32_t>(i);
      char text[16];
      if (i == 0 || address % 16 == 0) {
        std::snprintf(text, sizeof text, "%s%08X ", i == 0 ? "" : "\n",
                      static_cast<unsigned>(address));
        out << text;
      }
      std::snprintf(text, sizeof text, "%02X", range.bytes[i]);
      out << text;
    }
    out << "\n";
  }
  return static_cast<bool>(out);
}

// The path of the file that handle (descriptor) number leads to in this process; empty when
// none.
std::string ProbedPath(unsigned long long number) {
#ifdef _WIN32
  wchar_t path[1024] = {};
  const DWORD length = GetFinalPathNameByHandleW(
      reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number)), path, 1024, 0);
  return length > 0 && length < 1024 ? q73::platform::Narrow(std::wstring_view(path, length)) : "";
#else
  char path[4096] = {};
  const ssize_t length =
      readlink(("/proc/self/fd/" + std::to_string(number)).c_str(), path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
#endif
}

int Simulate(const std::vector<std::string>& arguments) {
  if (const auto probe = EnvironmentVariable("FLASHSIM_PROBE")) {
    const size_t comma = probe->find(',');
    std::ofstream out(FromUtf8(probe->substr(comma + 1)), std::ios::binary | std::ios::trunc);
    out << ProbedPath(std::strtoull(probe->c_str(), nullptr, 10));
  }
  if (const auto argsFile = EnvironmentVariable("FLASHSIM_ARGS")) {
    std::ofstream out(FromUtf8(*argsFile), std::ios::binary | std::ios::trunc);
    for (const std::string& argument : arguments) {
      out << argument << "\n";
    }
  }
  if (const auto cwdFile = EnvironmentVariable("FLASHSIM_CWD")) {
    std::ofstream out(FromUtf8(*cwdFile), std::ios::binary | std::ios::trunc);
    out << q73::platform::CurrentDirectory().value_or("");
  }
  const int chatter = NumberFrom("FLASHSIM_CHATTER", 0);
  for (int line = 1; line <= chatter; ++line) {
    q73::platform::WriteOut("progress " + std::to_string(line) + "\n");
  }
  const int runMs = NumberFrom("FLASHSIM_RUN_MS", 0);
  if (runMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
  }
  if (arguments.size() < 2 || arguments[0] != "program" ||
      (arguments.size() == 3 && arguments[2] != "-v") || arguments.size() > 3) {
    WriteError("usage: flashloader.exe program FILE.hex -v\n");
    return 2;
  }
  const std::string& hexFile = arguments[1];
  const q73::conversion::HexImage image = q73::conversion::ReadIntelHexFile(hexFile);
  if (!image.valid()) {
    for (const auto& problem : image.problems) {
      WriteError(hexFile + ":" + std::to_string(problem.line) + ": " + problem.message + "\n");
    }
    return 1;
  }
  const std::string programming = "programming " + hexFile + "\n";
  if (std::fputs(programming.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return 9;  // Whoever reads our output is gone: better not write the device half-way.
  }
  if (const auto imageFile = EnvironmentVariable("FLASHSIM_IMAGE")) {
    if (!WriteImage(*imageFile, image)) {
      WriteError("cannot write " + *imageFile + "\n");
      return 1;
    }
  }
#ifndef _WIN32
  if (const int signal = NumberFrom("FLASHSIM_SIGNAL", 0); signal > 0) {
    raise(signal);
  }
#endif
  return NumberFrom("FLASHSIM_EXIT_CODE", 0);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments = q73::platform::Utf8Arguments(argc, argv);
  arguments.erase(arguments.begin());
  return Simulate(arguments);
}
#else
int main(int argc, char** argv) {
  return Simulate(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
