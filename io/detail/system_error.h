// Internal to io: FileErrors that carry the reason of the system call that
// just failed.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

#include "../file_error.h"

namespace tavrel::detail {

// The error of the last failed system call (errno); 0 when none was recorded
// (a library such as libtiff may fail without a system call failing).
inline std::error_code LastSystemError() { return std::error_code(errno, std::system_category()); }

// Throws FileError(path, what, LastSystemError()). errno is read before
// anything else runs, so nothing in between can change it.
[[noreturn]] inline void ThrowSystemError(const std::string& path, const char* what) {
  const std::error_code code = LastSystemError();
  throw FileError(path, what, code);
}

}  // namespace tavrel::detail
