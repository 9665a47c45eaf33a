/*
 * Draws a one-line progress bar on standard error and prints messages around it. Draw leaves the
 * cursor on the bar's line and sets shown_, which Clear tests so that it erases only a bar on
 * screen. The state has no lock: RunSeries calls it from its collecting thread alone.
 */
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tavrel::batch {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

int TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// "0:09", "12:34", "1:02:03".
std::string Duration(double seconds) {
  // Rounded to the nearest second: 59.6 becomes 60 and prints as "1:00".
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

std::string OneLine(std::string text) {
  for (char& c : text) {
    // Without the cast, UTF-8 bytes would be negative where char is signed and be replaced too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

void PrintLine(const std::string& text) {
  const std::string line = "TavrelBatch: " + OneLine(text) + "\n";
  std::fputs(line.c_str(), stderr);
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(bool enabled, size_t total)
    : enabled_(enabled && total > 0), total_(total), start_(std::chrono::steady_clock::now()) {
  if (enabled_) Draw();
}

void ProgressBar::Update(size_t done) {
  done_ = done;
  if (!enabled_) return;
  if (std::chrono::steady_clock::now() - drawn_ >= kRedrawInterval) Draw();
}

void ProgressBar::Print(const std::string& text) {
  Clear();
  PrintLine(text);
  if (enabled_) Draw();
}

void ProgressBar::Finish() {
  Clear();
  enabled_ = false;
}

void ProgressBar::Draw() {
  drawn_ = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(drawn_ - start_).count();
  const double rate = elapsed > 0 && done_ > 0 ? static_cast<double>(done_) / elapsed : 0.0;
  char counts[160];
  // The rate stays 0 until an image is done, which avoids a division by zero; 250 of 500 images
  // after 5 s give 50/s and "0:05".
  const std::string left = rate > 0 ? Duration(static_cast<double>(total_ - done_) / rate) : "-:--";
  std::snprintf(counts, sizeof counts, " %zu/%zu images  %.1f/s  %s left", done_, total_, rate, left.c_str());
  // The 3 covers the brackets and a spare column: 80 columns with 30 characters of counts leave
  // 47.
  const int width =
      std::max(10, std::min(50, TerminalWidth() - static_cast<int>(std::string(counts).size()) - 3));
  // Truncated, so the bar is full only once done_ reaches total_.
  const int filled =
      static_cast<int>(static_cast<double>(width) * static_cast<double>(done_) / static_cast<double>(total_));
  std::string line =
      "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "]" + counts + "\x1b[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace tavrel::batch
