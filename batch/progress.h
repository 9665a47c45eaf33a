// The progress bar of a batch run and the lines it prints on standard error.
//
// On a terminal, one line redrawn in place at most ten times a second:
//   [##########..........]  250/500 images  41.2/s  0:06 left
// (images done of those to analyse, the rate since the start, the time left
// at that rate). When standard error is not a terminal, no bar is drawn. The
// messages of the run go through the same object, so that a message never
// lands in the middle of the bar: the bar is cleared, the line printed, the
// bar drawn again.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace tavrel::batch {

class ProgressBar {
 public:
  // `enabled`: draw the bar (standard error is a terminal); `total`: images to analyse.
  ProgressBar(bool enabled, size_t total);
  ~ProgressBar() { Finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Records `done` images analysed; redraws when the last drawing is 100 ms old.
  void Update(size_t done);
  // PrintLine(text), with the bar cleared before and drawn again after.
  void Print(const std::string& text);
  // Clears the bar for good.
  void Finish();

 private:
  void Draw();
  void Clear();

  bool enabled_;
  bool shown_ = false;
  size_t total_;
  size_t done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_;
};

// `text` with its control characters (a path may hold a tab or a line end)
// replaced by "?", so that it stays on one line and in one field.
std::string OneLine(std::string text);

// Prints "TavrelBatch: " + OneLine(text) as one line on standard error.
void PrintLine(const std::string& text);

// Whether standard error is a terminal.
bool StderrIsTerminal();

}  // namespace tavrel::batch
