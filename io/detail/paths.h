// Internal to io: the path facilities shared by the TIFF and raw-volume files.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tavrel::detail {

// "A file exists" as the readers mean it: something at the path that is not
// a folder.
inline bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

// `name` placed in the folder of `path` (the part before its last "/"); a
// path without folder places it in the current folder.
inline std::string InFolderOf(const std::string& path, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? name : (folder / name).string();
}

}  // namespace tavrel::detail
