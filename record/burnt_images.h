// Every burnt image kept: the bytes of each HEX file as it was burnt, as images/<sha256>.hex
// in the record folder, once per content (a few KB each). A record line's SHA-256 leads to
// what went into the device, whatever became of the file it named.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"

namespace q73::record {

// images/ in the record folder, ending with a separator.
std::string ImagesFolder(const std::string& recordFolder);

// Copies the file's bytes, from its start, as images/<sha256>.hex, unless those bytes are there
// already. False with the reason in error.
bool KeepBurntImage(const platform::UniqueHandle& file, const std::string& sha256,
                    const std::string& recordFolder, std::string& error);

// Whether text can name a kept image: 8 to 64 hexadecimal digits.
bool LooksLikeDigest(std::string_view text);

struct ImageLookup {
  std::optional<std::string> path;
  std::string error;  // When there is no path: why, for the user.
};
// The kept image whose SHA-256 is digest or begins with it, when its bytes are those its name
// says.
ImageLookup FindBurntImage(const std::string& recordFolder, std::string_view digest);

}  // namespace q73::record
