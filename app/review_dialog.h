// The review of 查看参数 on the screen: dialog 103, the facts at the top and the six
// memories as a grid, the values that differ from the template in red.
#pragma once

#include <windows.h>

#include "app/parameter_review.h"

namespace q73::app {

// Shows the review modally over owner.
void ShowParameterReview(HINSTANCE instance, HWND owner, const ParameterReview& review);

}  // namespace q73::app
