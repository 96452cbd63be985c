// From the example parameter file to the bytes the simulated device holds.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_records.h"
#include "conversion/parameter_text_file.h"
#include "conversion/split_string.h"
#include "conversion/template_patch.h"
#include "platform/process_runner.h"
#include "programming/flash_tool.h"
#include "tests/test_support.h"

namespace q73 {
namespace {

std::map<std::uint32_t, std::uint8_t> ReadImage(const std::string& path) {
  std::map<std::uint32_t, std::uint8_t> memory;
  std::istringstream lines(test::ReadBytes(path));
  std::string address, bytes;
  while (lines >> address >> bytes) {
    const auto base = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      memory[base + static_cast<std::uint32_t>(i / 2)] =
          static_cast<std::uint8_t>(std::stoul(bytes.substr(i, 2), nullptr, 16));
    }
  }
  return memory;
}

TEST(ImportAndBurn, TheDeviceHoldsTheExampleValuesAtTheSixSections) {
  test::ScratchFolder folder;
  const std::string example = test::ProgramFolder() + "Q72parameters.txt";
  const std::string output = folder.Path("dst_q73_parameters.hex");
  const std::string image = folder.Path("image.txt");

  const conversion::ParameterText text = conversion::ReadParameterTextFile(example);
  ASSERT_TRUE(text.ok) << text.error;
  const conversion::ParameterRecordList list = conversion::CollectParameterRecords(text.text);
  ASSERT_TRUE(list.ok);
  ASSERT_TRUE(list.rejections.empty());
  ASSERT_TRUE(conversion::PatchTemplateFile(test::ProgramFolder() + "q73_parameters.hex", output,
                                            list.records)
                  .ok);

  const std::string tool = folder.Path("flashloader.exe");
  test::CopyProgram(test::SimulatorPath(), tool);
  test::EnvironmentGuard environment;
  environment.Set("FLASHSIM_IMAGE", image);
  platform::SystemProcessRunner runner;
  const programming::BurnOutcome burn = programming::BurnHexFile(runner, tool, output);
  ASSERT_TRUE(burn.succeeded()) << programming::DescribeBurnOutcome(burn);

  const auto memory = ReadImage(image);
  const conversion::MemorySections sections = conversion::ExtractMemorySections(text.text);
  for (int section = 0; section < conversion::kSectionCount; ++section) {
    const auto values = conversion::SplitStringViews(sections.valueLists[section], " ");
    ASSERT_EQ(values.size(), 100u);
    for (int i = 0; i < 96; ++i) {
      const std::uint32_t address = conversion::kSectionBaseAddresses[section] + i;
      ASSERT_EQ(memory.count(address), 1u) << std::hex << address;
      EXPECT_EQ(memory.at(address), conversion::ValueToByte(values[i]))
          << "section " << section << " value " << i;
    }
  }
}

}  // namespace
}  // namespace q73
