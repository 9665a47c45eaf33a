// End-to-end runs of the program in a sandbox folder.
//
// A ProgramRunner makes a fresh temporary folder, copies the built program
// into it as "Tavrel" (TAVREL_EXECUTABLE unless another path is given), lets
// the test write "TavrelPAR.xml" and any input files beside it, runs the copy
// with chosen arguments, environment and working directory, and captures its
// exit status, standard output and standard error. The folder and everything
// in it is removed when the runner is destroyed.
//
//   tavrel::test::ProgramRunner run;
//   run.WriteParameters("<P><IN Value='" + run.PathOf("in.bmp") + "'/></P>");
//   tavrel::test::RunOptions options;  // (GCC 12 warns on partial designated initialisers)
//   options.env = {{"LC_ALL", "fr_FR.UTF-8"}};
//   const tavrel::test::ProgramResult r = run.Run(options);
//   EXPECT_EQ(r.exitCode, 0);
//   EXPECT_EQ(r.err, "");
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tavrel::test {

// What one run gave.
struct ProgramResult {
  int status =
      -1;  // exit status as the shell sees it, 0..255 (255 for a return of -1); -1 if it did not exit
  int exitCode = -1;      // the same as the signed value main returned (-1, -2, ...)
  int signal = 0;         // the signal that ended the program, 0 when it exited
  bool timedOut = false;  // killed after RunOptions::timeoutSeconds
  std::string out;        // everything written on standard output
  std::string err;        // everything written on standard error
};

struct RunOptions {
  // Command-line arguments after the first element.
  std::vector<std::string> args;
  // Variables set (or replaced) in the program's environment, e.g. {"LC_ALL", "fr_FR.UTF-8"}.
  std::vector<std::pair<std::string, std::string>> env;
  // Start from an empty environment instead of this process's (PATH and the
  // sanitizer options are kept so the program still runs the same way).
  bool cleanEnv = false;
  // Working directory of the program; the runner's folder when empty.
  std::string workingDir;
  // First command-line element; the full path of the copy when empty. "Tavrel"
  // imitates a start through PATH (the copy is still the program that runs).
  std::string argv0;
  // Standard input text (closed after it).
  std::string input;
  // Resource limits set in the program before it starts (setrlimit), e.g.
  // {RLIMIT_AS, 128 << 20}.
  std::vector<std::pair<int, rlim_t>> limits;
  int timeoutSeconds = 60;
  // Called with the program's process id about every 10 ms while it runs
  // (to watch its files, or to send it a signal).
  std::function<void(pid_t)> whileRunning;
};

class ProgramRunner {
 public:
  // `name`: the copy's file name in the folder.
  explicit ProgramRunner(const std::string& executable = TAVREL_EXECUTABLE,
                         const std::string& name = "Tavrel")
      : name_(name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    dir_ = pattern;
    std::filesystem::copy_file(executable, ProgramPath(), std::filesystem::copy_options::overwrite_existing);
  }
  ~ProgramRunner() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::string ProgramPath() const { return (dir_ / name_).string(); }
  std::string ParameterPath() const { return (dir_ / "TavrelPAR.xml").string(); }
  // Absolute path of a file in the folder.
  std::string PathOf(const std::string& relative) const { return (dir_ / relative).string(); }

  void WriteParameters(const std::string& xml) const { WriteFile("TavrelPAR.xml", xml); }
  // Writes `bytes` to a file of the folder, creating its subfolders.
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = dir_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(dir_ / relative); }
  // Names of the folder's entries (not recursive), sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the copy and waits for it (killing it after the timeout).
  ProgramResult Run(const RunOptions& options = {}) const {
    const std::string program = ProgramPath();
    std::vector<std::string> argvText{options.argv0.empty() ? program : options.argv0};
    argvText.insert(argvText.end(), options.args.begin(), options.args.end());
    const std::vector<std::string> envText = Environment(options);
    std::vector<char*> argv, envp;
    for (const std::string& a : argvText) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string workingDir = options.workingDir.empty() ? dir_.string() : options.workingDir;

    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
        ::pipe2(errPipe, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
      ::dup2(inPipe[0], 0);
      ::dup2(outPipe[1], 1);
      ::dup2(errPipe[1], 2);
      if (::chdir(workingDir.c_str()) != 0) ::_exit(126);
      for (const auto& [resource, value] : options.limits) {
        const rlimit limit{value, value};
        if (::setrlimit(static_cast<decltype(RLIMIT_AS)>(resource), &limit) != 0) ::_exit(125);
      }
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    ProgramResult result;
    // Feed standard input while collecting both outputs until they close. A
    // program that exits without reading its input must not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    size_t fed = 0;
    int inFd = inPipe[1];
    if (options.input.empty()) {
      ::close(inFd);
      inFd = -1;
    } else {
      ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen || inFd >= 0) {
      std::vector<pollfd> fds;
      if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
      if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
      if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) {
        result.timedOut = true;
        ::kill(pid, SIGKILL);
        break;
      }
      const int wait =
          options.whileRunning ? static_cast<int>(std::min<long long>(left, 10)) : static_cast<int>(left);
      if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
      if (options.whileRunning) options.whileRunning(pid);
      for (const pollfd& p : fds) {
        if (p.revents == 0) continue;
        if (p.fd == inFd) {
          const ssize_t w = ::write(inFd, options.input.data() + fed, options.input.size() - fed);
          if (w > 0) fed += static_cast<size_t>(w);
          if (w < 0 || fed == options.input.size()) {
            ::close(inFd);
            inFd = -1;
          }
          continue;
        }
        char buf[65536];
        const ssize_t r = ::read(p.fd, buf, sizeof buf);
        if (r > 0) {
          (p.fd == outPipe[0] ? result.out : result.err).append(buf, static_cast<size_t>(r));
        } else if (r == 0 || errno != EINTR) {
          (p.fd == outPipe[0] ? outOpen : errOpen) = false;
        }
      }
    }
    if (inFd >= 0) ::close(inFd);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) {
      result.status = WEXITSTATUS(wstatus);
      result.exitCode = static_cast<int8_t>(result.status);
    } else if (WIFSIGNALED(wstatus)) {
      result.signal = WTERMSIG(wstatus);
    }
    return result;
  }

 private:
  static std::vector<std::string> Environment(const RunOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const std::string entry = *e;
      const bool keep = !options.cleanEnv || entry.rfind("PATH=", 0) == 0 ||
                        entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("UBSAN_OPTIONS=", 0) == 0 ||
                        entry.rfind("LSAN_OPTIONS=", 0) == 0;
      if (keep) env.push_back(entry);
    }
    for (const auto& [name, value] : options.env) {
      const std::string prefix = name + "=";
      env.erase(std::remove_if(env.begin(), env.end(),
                               [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                env.end());
      env.push_back(prefix + value);
    }
    return env;
  }

  std::string name_;
  std::filesystem::path dir_;
};

}  // namespace tavrel::test
