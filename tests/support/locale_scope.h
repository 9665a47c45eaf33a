// Test helper: runs a scope under a real locale (LC_ALL) and restores the C
// locale afterwards.
#pragma once

#include <clocale>
#include <string>

namespace tavrel::test {

class LocaleScope {
 public:
  // Check `ok()`: false when the locale is not installed.
  explicit LocaleScope(const std::string& name) : ok_(std::setlocale(LC_ALL, name.c_str()) != nullptr) {}
  ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace tavrel::test
