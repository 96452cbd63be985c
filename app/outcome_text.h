// What the outcome area says, in words: the large line and what follows it in normal type.
#pragma once

#include <string>
#include <string_view>

#include "app/main_window_view.h"

namespace q73::app {

// During a burn: "正在烧录 QF260302".
std::string BurningText(std::string_view device);
// "烧录成功 QF260302"; without a device, "烧录成功:dst_q73_parameters.hex".
std::string OutcomeText(std::string_view verdict, std::string_view serial,
                        std::string_view fileName);
// Below it, a line each: what the record misses, the device's parts, the file (when the large
// line names the device) and the parameter file, how to try again.
std::string OutcomeDetailText(const BurnOutcomeShown& shown);

}  // namespace q73::app
