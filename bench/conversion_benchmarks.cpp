// How fast the conversion's parts are, on the example file and on large inputs: a 20 MB
// parameter text with a million commas, templates of 1 MB and 50 MB, and a sparse 52 MB HEX file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_records.h"
#include "conversion/parameter_text_file.h"
#include "conversion/six_memories.h"
#include "conversion/split_string.h"
#include "conversion/template_patch.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace q73::conversion;

// The file is read on the first call and kept in a function static; each call returns a copy.
// Without a program folder the path falls back to the bare name, looked up in the current
// directory.
std::string Example() {
  static const std::string text = [] {
    const std::string path = q73::platform::ProgramFolder().value_or("") + "Q72parameters.txt";
    return ReadParameterTextFile(path).text;
  }();
  return text;
}

// 20 MB: the six sections, then filler pieces of about 20 bytes between commas.
const std::string& LargeText() {
  static const std::string text = [] {
    std::string large = Example();
    const std::string filler = "\"other\":12345678901,";
    // Each filler adds 20 bytes and one comma, so filling 20 MiB (20,971,520 bytes) takes up to
    // 1,048,576 rounds; the last may overshoot by less than one filler.
    while (large.size() < 20 * 1024 * 1024)
      large += filler;
    return large;
  }();
  return text;
}

// One Intel HEX record without its line end: length, address, type, data, then the two's
// complement of the sum of those bytes. Record(0, 4, {0, 1}) sums to 7 and gives :020000040001F9.
// The address must fit 16 bits.
std::string Record(unsigned address, unsigned type, const std::vector<unsigned>& data) {
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  char text[16];
  std::string line = ":";
  std::snprintf(text, sizeof text, "%02X%04X%02X", static_cast<unsigned>(data.size()), address,
                type);
  line += text;
  for (unsigned byte : data) {
    std::snprintf(text, sizeof text, "%02X", byte);
    line += text;
    sum += byte;
  }
  // The outer mask matters when the sum's low byte is 0: 0x100 would otherwise print as three
  // digits instead of 00.
  std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

// A firmware-like template: 16-byte data records with an extended linear address record
// every 64 KiB, the parameter blocks in the lowest 64 KiB.
std::string MakeTemplate(size_t bytes) {
  // The size in the name keeps templates of different sizes apart. An existing file is reused as
  // it is, so a change to the generator needs the old one deleted.
  const fs::path path = fs::temp_directory_path() / ("q73-bench-" + std::to_string(bytes) + ".hex");
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    size_t written = 0;
    for (unsigned upper = 0; written < bytes; ++upper) {
      const std::string extended = Record(0, 4, {upper >> 8, upper & 0xFF}) + "\r\n";
      out << extended;
      written += extended.size();
      // The size is tested here too, so the last 64 KiB block may stop part-way. A line is 45
      // bytes and a full block 184,337 with its address record, so 1 MiB ends within the sixth
      // block.
      for (unsigned address = 0; address < 0x10000 && written < bytes; address += 16) {
        const std::string line =
            Record(address, 0, std::vector<unsigned>(16, address & 0xFF)) + "\r\n";
        out << line;
        written += line.size();
      }
    }
    out << ":00000001FF\r\n";
  }
  return path.string();
}

// 52 MB of one-byte records two addresses apart, an extended linear address record every
// 64 KiB: a piece for every record, none of them touching.
std::string MakeSparseHexFile() {
  const fs::path path = fs::temp_directory_path() / "q73-bench-sparse.hex";
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    size_t written = 0;
    for (unsigned upper = 0; written < 51'800'000; ++upper) {
      const std::string extended = Record(0, 4, {upper >> 8, upper & 0xFF}) + "\r\n";
      out << extended;
      written += extended.size();
      // The step of 2 leaves every odd address empty, which keeps neighbouring records from
      // merging into one range.
      for (unsigned address = 0; address < 0x10000 && written < 51'800'000; address += 2) {
        const std::string line = Record(address, 0, {(address / 2 + upper) & 0xFF}) + "\r\n";
        out << line;
        written += line.size();
      }
    }
    out << ":00000001FF\r\n";
  }
  return path.string();
}

void BM_ReadHexContent_Sparse(benchmark::State& state) {
  const std::string path = MakeSparseHexFile();
  for (auto _ : state) {
    const HexContent content = ReadHexContent(path);
    if (!content.ok)
      state.SkipWithError(content.error.c_str());
    // Overwritten in each iteration, so the report shows the range count of the last read, not a
    // sum.
    state.counters["ranges"] = static_cast<double>(content.outside.size());
  }
  // Iterations times input size lets the library report throughput in bytes per second.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}

void BM_SplitString_Example(benchmark::State& state) {
  const std::string text = Example();
  for (auto _ : state) {
    // Keeps the compiler from dropping a result that nothing else uses.
    benchmark::DoNotOptimize(SplitString(text, ","));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_SplitString_MillionCommas(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(SplitString(LargeText(), ","));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LargeText().size()));
}

void BM_ExtractMemorySections_Example(benchmark::State& state) {
  const std::string text = Example();
  for (auto _ : state)
    benchmark::DoNotOptimize(ExtractMemorySections(text));
}

void BM_CollectParameterRecords_MillionCommas(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(CollectParameterRecords(LargeText()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LargeText().size()));
}

void BM_BuildParameterRecords(benchmark::State& state) {
  // Extracted before the loop, so only the building of the records is timed.
  const std::string values = ExtractMemorySections(Example()).valueLists[0];
  for (auto _ : state) {
    // A new vector each time, so no iteration starts with the records of the one before.
    std::vector<std::string> records;
    BuildParameterRecords(0xB000, values, records);
    benchmark::DoNotOptimize(records);
  }
}

void BM_PatchTemplateFile(benchmark::State& state) {
  // The argument is in MiB; widening it first does the multiplication in size_t.
  const std::string templatePath = MakeTemplate(static_cast<size_t>(state.range(0)) * 1024 * 1024);
  const std::string outputPath = templatePath + ".out";
  // Collected once outside the loop: the timing covers patching and its file access, not the
  // parsing of the example.
  const auto records = CollectParameterRecords(Example()).records;
  for (auto _ : state) {
    if (!PatchTemplateFile(templatePath, outputPath, records).ok)
      state.SkipWithError("patch failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(templatePath)));
  // Only the output goes; the template stays in the temporary folder for later runs.
  fs::remove(outputPath);
}

}  // namespace

BENCHMARK(BM_SplitString_Example);
BENCHMARK(BM_SplitString_MillionCommas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractMemorySections_Example);
BENCHMARK(BM_CollectParameterRecords_MillionCommas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildParameterRecords);
// Registers two runs, with templates of 1 and 50 MiB, to show how the time grows with the
// template's size.
BENCHMARK(BM_PatchTemplateFile)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHexContent_Sparse)->Unit(benchmark::kMillisecond);
// The record's benchmarks are in record_benchmarks.cpp; one main for both.
BENCHMARK_MAIN();
