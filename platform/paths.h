// Paths are UTF-8 strings. On Windows the separator is a backslash, elsewhere a slash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace q73::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathSeparator = '/';
inline constexpr char kPathListSeparator = ':';
#endif

// Full path of the running program, or nothing if the system cannot tell.
std::optional<std::string> ExecutablePath();

// The folder of the running program, ending with a separator, or nothing if the system
// cannot tell.
std::optional<std::string> ProgramFolder();

// The process's current directory, or nothing if it cannot be read.
std::optional<std::string> CurrentDirectory();

// The path up to and including its last separator; empty when it has none.
// C:\Tools\Q73_Fit.exe gives C:\Tools\ .
std::string DirectoryOf(std::string_view path);

// The last path component, whichever system wrote the path (a record's paths may come from
// another station): C:\Tools\Q73_Fit.exe gives Q73_Fit.exe on every system.
std::string FileNameOf(std::string_view path);

// The last path component without its extension: C:\Tools\Q73_Fit.exe gives Q73_Fit.
std::string FileStem(std::string_view path);

// A path that names the same place whatever the current directory is.
bool IsAbsolutePath(std::string_view path);
// Whether the file path lies in folder or in a folder under it, however either is written
// (links and .. followed); false when folder is not there.
bool IsInFolder(const std::string& path, const std::string& folder);

bool IsDirectory(const std::string& path);

// Something that is there and is not a directory.
bool IsExistingFile(const std::string& path);

// A regular file the system would run (on POSIX: with an execute bit for us).
bool IsRunnableFile(const std::string& path);

// The value of an environment variable, UTF-8; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// The user's own folder for program data: %LOCALAPPDATA% on Windows, $XDG_DATA_HOME or
// ~/.local/share elsewhere; ending with a separator. Nothing if the system cannot tell.
std::optional<std::string> UserDataHome();

// The user's documents folder, ending with a separator: Documents on Windows (as the user
// moved it), $XDG_DOCUMENTS_DIR or ~/Documents elsewhere, or the home folder when there is no
// such folder. Nothing if the system cannot tell.
std::optional<std::string> DocumentsFolder();

// The folder for temporary files (%TEMP%, $TMPDIR or /tmp), ending with a separator.
std::string TemporaryFolder();

// Makes folder and the folders above it where they are missing; true when it exists.
// Otherwise error, when given, says why the last folder could not be made.
bool CreateFolders(const std::string& folder, unsigned long* error = nullptr);
// Makes the one folder; false when it could not be made, or is there already.
bool CreateFolder(const std::string& folder);

}  // namespace q73::platform
