/*
 * Turns command-line inputs into one flat list of image paths, then checks where the outputs would
 * land before anything is written. Expansion runs from ExpandInputs through ExpandList or
 * ExpandPath to ExpandFolder, each appending to the same `series` vector, so input order is kept.
 * The output check reduces paths to a resolved spelling and, for existing files, a device and
 * inode pair, and looks both up in maps. Functions that can fail return false and leave the reason
 * in `error`.
 */
#include "series.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>

#include <tavrel/io/text_file.h>

namespace tavrel::batch {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `suffix` must be given in lower case, because only the characters of `name` are lowered. The
// size test comes first since the iterator arithmetic would otherwise start before the beginning
// of `name`.
bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == Lower(b); });
}

// The picture files directly in `folder`, sorted by name, appended to `series`.
bool ExpandFolder(const std::string& folder, std::vector<std::string>& series, std::string& error) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  std::vector<std::string> names;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A separate error code keeps an entry whose type cannot be determined from ending the
    // listing: it is just skipped, while `ec` reports failures of the iteration itself.
    std::error_code kind;
    if (IsPictureName(name) && it->is_regular_file(kind)) names.push_back(name);
  }
  if (ec) {
    error = "cannot list the folder " + Quoted(folder) + ": " + ec.message();
    return false;
  }
  // Directory iteration has no specified order, so sorting makes the series repeatable. Only this
  // folder's names are sorted; entries already in `series` keep their places.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) series.push_back((fs::path(folder) / name).string());
  return true;
}

// An image path or a folder, as the command line or a list file gives it.
bool ExpandPath(const std::string& path, std::vector<std::string>& series, std::string& error) {
  std::error_code ec;
  // A path that is missing or cannot be examined makes is_directory return false, so it goes into
  // the series as an image instead of failing the expansion.
  if (!path.empty() && fs::is_directory(path, ec)) return ExpandFolder(path, series, error);
  series.push_back(path);
  return true;
}

bool ExpandList(const std::string& list, std::vector<std::string>& series, std::string& error) {
  TextReader reader;
  fs::path base;
  if (list == "-") {
    const std::string bytes(std::istreambuf_iterator<char>(std::cin), {});
    reader = TextReader::FromBytes(bytes);
  } else {
    if (!reader.Open(list)) {
      error = "cannot read the list file " + Quoted(list) + ": " + reader.Error();
      return false;
    }
    base = fs::path(list).parent_path();
  }
  std::string line;
  while (reader.ReadLine(line)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const fs::path entry(line);
    // With the list "lists/day.txt", the line "a.bmp" becomes "lists/a.bmp". `base` is empty for
    // standard input and for a list named without a folder, and the line is then used unchanged.
    const std::string path = entry.is_absolute() || base.empty() ? line : (base / entry).string();
    if (!ExpandPath(path, series, error)) return false;
  }
  return true;
}

// A path's spelling with links and "." / ".." resolved as far as it exists.
std::string Resolved(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  const fs::path c = fs::weakly_canonical(p, ec);
  // If links cannot be resolved, the absolute path with "." and ".." removed by spelling alone
  // still serves as a key.
  return ec ? p.lexically_normal().string() : c.string();
}

// Device and inode of an existing file (hard links share them).
bool FileId(const std::string& path, std::pair<dev_t, ino_t>& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

}  // namespace

// On failure `series` keeps whatever was appended before the failing input.
bool ExpandInputs(const std::vector<Input>& inputs, std::vector<std::string>& series, std::string& error) {
  for (const Input& input : inputs) {
    const bool ok =
        input.isList ? ExpandList(input.path, series, error) : ExpandPath(input.path, series, error);
    if (!ok) return false;
  }
  return true;
}

bool IsPictureName(const std::string& fileName) {
  if (fileName.empty() || fileName[0] == '.') return false;
  for (const char* extension : {".bmp", ".dib", ".tif", ".tiff", ".png"}) {
    if (EndsWithNoCase(fileName, extension)) return true;
  }
  return false;
}

std::string OutputPath(const std::string& dir, const std::string& image, const std::string& extension) {
  // Only the file name survives, so "a/x.tif" and "b/x.png" map to the same output; CheckOutputs
  // detects such pairs.
  return (fs::path(dir) / fs::path(image).filename().replace_extension()).string() + extension;
}

bool CheckOutputs(const std::vector<std::string>& series,
                  const std::vector<std::vector<std::string>>& outputs,
                  const std::vector<std::string>& shared, std::string& error) {
  // Every input image by its resolved path and, when it exists, its file id.
  std::vector<std::string> resolvedInputs(series.size());
  std::map<std::string, size_t> inputByPath;
  std::map<std::pair<dev_t, ino_t>, size_t> inputById;
  for (size_t i = 0; i < series.size(); ++i) {
    resolvedInputs[i] = Resolved(series[i]);
    // emplace keeps the first index when an image is listed twice, so messages name its first
    // spelling.
    inputByPath.emplace(resolvedInputs[i], i);
    std::pair<dev_t, ino_t> id;
    if (FileId(series[i], id)) inputById.emplace(id, i);
  }
  const auto replacesInput = [&](const std::string& output, const std::string& resolved) {
    auto it = inputByPath.find(resolved);
    size_t input = it != inputByPath.end() ? it->second : series.size();
    std::pair<dev_t, ino_t> id;
    // The file id is consulted only when the path lookup found nothing. It catches an existing
    // output that is a hard link to an input, which has a different resolved path.
    if (input == series.size() && FileId(output, id)) {
      auto byId = inputById.find(id);
      if (byId != inputById.end()) input = byId->second;
    }
    if (input == series.size()) return false;
    error = Quoted(output) + " would replace the input image " + Quoted(series[input]);
    return true;
  };

  // Each output file and the image it is written for (series.size() for the shared ones).
  std::map<std::string, size_t> owner;
  // Returns true when `output` must be refused, with `error` already set; otherwise the first
  // image to claim a path stays its owner. For "a/x.tif" and "b/x.png" with overlays in "out",
  // image 0 claims "out/x.bmp", then image 1 finds owner 0 with a different resolved input and is
  // refused.
  const auto clash = [&](const std::string& output, size_t image) {
    const std::string resolved = Resolved(output);
    if (replacesInput(output, resolved)) return true;
    const auto [it, added] = owner.emplace(resolved, image);
    if (added) return false;
    const size_t other = it->second;
    // The same image listed twice writes the same files.
    if (image < series.size() && other < series.size() && resolvedInputs[image] == resolvedInputs[other]) {
      return false;
    }
    error = Quoted(output) + " would be written for both " +
            (other < series.size() ? "the image " + Quoted(series[other]) : std::string("the table")) +
            " and " +
            (image < series.size() ? "the image " + Quoted(series[image]) : std::string("the table"));
    return true;
  };
  for (const std::string& output : shared) {
    if (!output.empty() && clash(output, series.size())) return false;
  }
  for (size_t i = 0; i < outputs.size() && i < series.size(); ++i) {
    for (const std::string& output : outputs[i]) {
      if (!output.empty() && clash(output, i)) return false;
    }
  }
  return true;
}

}  // namespace tavrel::batch
