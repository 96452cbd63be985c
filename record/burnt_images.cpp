/*
 * Stores each burnt image under the SHA-256 of its bytes and finds it again by that digest or its
 * first digits. Storing and finding both hash the file on disk. A copy whose bytes no longer match
 * its name is therefore written anew when the same image is kept again, and refused by a lookup
 * until then.
 */
#include "record/burnt_images.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "record/texts.h"

namespace q73::record {

namespace {

constexpr std::string_view kImageExtension = ".hex";

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::string ImagesFolder(const std::string& recordFolder) {
  return recordFolder + "images" + platform::kPathSeparator;
}

// sha256 must be the digest of file's bytes, in lower case: the copy is not hashed here, and
// FindBurntImage lowers what it looks for but not the names.
bool KeepBurntImage(const platform::UniqueHandle& file, const std::string& sha256,
                    const std::string& recordFolder, std::string& error) {
  const std::string folder = ImagesFolder(recordFolder);
  const std::string path = folder + sha256 + std::string(kImageExtension);
  if (platform::Sha256OfFile(path) == sha256) {
    return true;  // The same bytes, kept at an earlier burn.
  }
  // Missing, or not what its name says (changed or put there by hand): written anew.
  unsigned long cause = 0;
  if (!platform::CreateFolders(folder, &cause)) {
    error = platform::SystemErrorText(cause);
    return false;
  }
  platform::AtomicFileWriter writer;
  bool ok = platform::Rewind(file) && writer.Create(path);
  char block[64 * 1024];
  for (std::ptrdiff_t count = 0;
       ok && (count = platform::ReadSome(file, block, sizeof block)) != 0;) {
    // A negative count is a failed read; it is tested before the cast, which would turn it into a
    // huge size.
    ok = count > 0 && writer.Write(block, static_cast<size_t>(count));
  }
  if (!ok || !writer.Commit()) {
    // A failed rewind or read leaves no error in the writer, so the system's last one is used.
    const unsigned long why = writer.error() != 0 ? writer.error() : platform::LastSystemError();
    error = platform::SystemErrorText(why);
    return false;
  }
  return true;
}

bool LooksLikeDigest(std::string_view text) {
  return text.size() >= 8 && text.size() <= 64 &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

ImageLookup FindBurntImage(const std::string& recordFolder, std::string_view digest) {
  const std::string wanted = Lower(digest);
  std::vector<std::string> found;
  for (const std::string& name : platform::FilesIn(ImagesFolder(recordFolder))) {
    // A full name has 64 + 4 = 68 characters. An empty digest would match every such name.
    if (name.size() == 64 + kImageExtension.size() && name.ends_with(kImageExtension) &&
        name.starts_with(wanted)) {
      found.push_back(name);
    }
  }
  ImageLookup lookup;
  if (found.size() == 1) {
    // Trusted by its bytes, not by its name.
    const std::string path = ImagesFolder(recordFolder) + found.front();
    if (platform::Sha256OfFile(path) != found.front().substr(0, 64)) {
      lookup.error = std::string(kImageAltered) + path;
      return lookup;
    }
    lookup.path = path;
  } else if (found.empty()) {
    lookup.error = std::string(kNoSuchImage) + std::string(digest);
  } else {
    lookup.error = AmbiguousImageText(digest, found.size());
  }
  return lookup;
}

}  // namespace q73::record
