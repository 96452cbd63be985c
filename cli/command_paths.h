// Paths as q73fit takes and shows them.
#pragma once

#include <string>
#include <string_view>

namespace q73::cli {

// fileName in q73fit's own folder.
std::string BesideThisProgram(std::string_view fileName);
// The path as the user should see it in a log line: absolute.
std::string FullPath(const std::string& path);

}  // namespace q73::cli
