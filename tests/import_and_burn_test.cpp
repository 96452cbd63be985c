// From the example parameter file to the bytes the simulated device holds.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "conversion/parameter_import.h"
#include "platform/process_runner.h"
#include "programming/flash_tool.h"
#include "tests/test_support.h"

namespace q73 {
namespace {

// Turns the image text, pairs of a hex address and a run of hex digits parted by white space, into
// one map entry per byte: a line "B000 145D" gives 0x14 at 0xB000 and 0x5D at 0xB001. Where two
// lines cover the same address, the later one wins.
std::map<std::uint32_t, std::uint8_t> ReadImage(const std::string& path) {
  std::map<std::uint32_t, std::uint8_t> memory;
  std::istringstream lines(test::ReadBytes(path));
  std::string address, bytes;
  while (lines >> address >> bytes) {
    const auto base = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    // i counts digits, two to a byte, so i / 2 is the offset from base. The bound i + 1 drops a
    // lone last digit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      memory[base + static_cast<std::uint32_t>(i / 2)] =
          static_cast<std::uint8_t>(std::stoul(bytes.substr(i, 2), nullptr, 16));
    }
  }
  return memory;
}

// The first 96 values of each section of examples/Q72parameters.txt, each modulo 256.
struct Section {
  std::uint32_t address;
  const char* bytes;
};
// The starts lie 0x800 apart, but the table covers only the first 0x60 bytes from each; what the
// device holds between them is not checked here.
const Section kExampleSections[] = {
    {0xB000,
     "145D25670B0DD8231C1D1E160E21220A1415E07B13371AB9AF05991F290222230D0E160818091A441C1D18F3"
     "E11E992217151617E81A0C6D1EE21E1F20212509141A2D1708251A021C4D1B220F03231B2715A51A1219DD0A"
     "1C01570AAE212223"},
    {0xB800,
     "1E1F10101B12CB25771B28281C18132D41A3C721CE23B61A0D0B28291D4A59191C1FD02122A9244B5B370C29"
     "2A2BD8051EFA202122894825C116001901109CFC1E0F208E3D23001B0127F21D2A2B0FCF1F15209F0D23180E"
     "26272829062B2C15"},
    {0xC000,
     "28292A06031C2E2F7731E7BA1235B0F201C12A2B28022EE9B04A32331435363728402AA7195E0B160D1C17E5"
     "DD12281C28292A102CD6163AEB0D0933C84C16268714072B121EAE2F30272A33349B049F21B32A222C202E19"
     "CD3132330E353637"},
    {0xC800,
     "32BB086A360528393A3B1B3D0B1B43210A17040B62160C396B3B3C263E024008321727357A082A3928FF3C06"
     "0C3F40C8329E34F7CB3700150F093CD4143F406B9D2C343527370B91878B241B03FE71079A3386071A37FD39"
     "3A3B49233E3F4018"},
    {0xD000,
     "153D3E3F06E14225448E054A7D1F4A303E3D8F3F40414247622422A1488B0E893C11843F1C05988E1B1F677A"
     "48494A3D0424B108404117B47245461E13494A2677040C2A4E064207170310170249EBF33CDD3EFE242742E0"
     "E1FDE14767CE4512"},
    {0xD800,
     "191720094AF2DD1B06280C5124535403A678480FA0281AFF194F501352535455751DB7499ED14C731D073B88"
     "0E070E553D02480E4A4BE976184FDA51523F21233F73CF9F590009A62052504727530955214711074A154C4C"
     "574F251152535455"},
};

// Import, burn and comparison build on each other in one scratch folder: the burn takes the file
// the import wrote, and the comparison reads the image the burn left. The ASSERTs between them
// stop the test at the first step that fails.
TEST(ImportAndBurn, TheDeviceHoldsTheExampleValuesAtTheSixSections) {
  test::ScratchFolder folder;
  const std::string output = folder.Path("dst_q73_parameters.hex");
  const std::string image = folder.Path("image.txt");

  int rejected = 0;
  const conversion::ImportResult imported =
      conversion::ImportParameterFile({test::ProgramFolder() + "Q72parameters.txt",
                                       test::ProgramFolder() + "q73_parameters.hex", output},
                                      [&](const conversion::SectionRejection&) { ++rejected; });
  ASSERT_TRUE(imported.ok) << imported.error;
  EXPECT_EQ(rejected, 0);

  const std::string tool = folder.Path("flashloader.exe");
  test::CopyProgram(test::SimulatorPath(), tool);
  test::EnvironmentGuard environment;
  // Has to come before BurnHexFile: the tool runs as a process of its own and learns the image
  // path through this variable.
  environment.Set("FLASHSIM_IMAGE", image);
  platform::SystemProcessRunner runner;
  const programming::BurnOutcome burn =
      programming::BurnHexFile(runner, {tool, {}}, output, folder.Path(""));
  ASSERT_TRUE(burn.succeeded()) << testing::PrintToString(programming::FailureLines(burn));

  const auto memory = ReadImage(image);
  for (const Section& section : kExampleSections) {
    const std::string expected = section.bytes;
    // 96 bytes of two digits each. A shorter entry would make substr below throw or hand stoul too
    // few digits.
    ASSERT_EQ(expected.size(), 192u);
    for (std::uint32_t i = 0; i < 96; ++i) {
      const std::uint32_t address = section.address + i;
      // An ASSERT, because at() on the next line throws for an address the image lacks.
      ASSERT_EQ(memory.count(address), 1u) << std::hex << address;
      EXPECT_EQ(memory.at(address), std::stoul(expected.substr(i * 2, 2), nullptr, 16))
          << std::hex << address;
    }
  }
}

}  // namespace
}  // namespace q73
