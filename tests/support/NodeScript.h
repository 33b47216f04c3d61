#pragma once

// Running a piece of JavaScript in node, for tests that check what the pages' scripts do with
// what the program writes into them.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testsupport {

// What a script run in node printed on its standard output and error, and its exit code.
struct TNodeRun {
  std::string Output;
  std::string Errors;
  int ExitCode = 0;
};

// Writes `AScript` to a file of its own under the temporary folder, runs it in node and returns
// what it printed and its exit code (the script's own errors are the caller's to judge).  Throws
// when node itself does not run: not installed, or killed by a signal.
inline TNodeRun RunNode(const std::string& AScript) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  std::string pattern = (folder / "vozmira-script-XXXXXX").string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0)
    throw std::runtime_error("cannot make a script file: " + std::string(std::strerror(errno)));
  ::close(descriptor);
  const std::filesystem::path script = pattern + ".js";
  const std::filesystem::path errors = pattern + ".err";
  std::filesystem::rename(pattern, script);
  std::ofstream(script, std::ios::binary) << AScript;

  TNodeRun run;
  FILE* pipe = ::popen(("node '" + script.string() + "' 2>'" + errors.string() + "'").c_str(), "r");
  const int startError = pipe == nullptr ? errno : 0;
  int status = -1;
  if (pipe != nullptr) {
    char buffer[4096];
    while (const size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
      run.Output.append(buffer, read);
    status = ::pclose(pipe);
  }
  std::ifstream file(errors, std::ios::binary);
  run.Errors.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  file.close();
  std::error_code ignored;
  std::filesystem::remove(script, ignored);
  std::filesystem::remove(errors, ignored);

  // The shell answers 127 for a command it cannot find and 126 for one it cannot run.
  if (status == -1)
    throw std::runtime_error("node could not be started: " +
                             std::string(std::strerror(startError)));
  if (WIFSIGNALED(status))
    throw std::runtime_error("node was killed by signal " + std::to_string(WTERMSIG(status)) +
                             ": " + run.Errors);
  if (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126)
    throw std::runtime_error("node could not be started: " + run.Errors);
  run.ExitCode = WEXITSTATUS(status);
  return run;
}

// What a script printed; a script that fails fails the test with its error output.
inline std::string NodeOutput(const std::string& AScript) {
  const TNodeRun run = RunNode(AScript);
  EXPECT_EQ(run.ExitCode, 0) << "the script failed:\n" << run.Errors << "\n" << run.Output;
  return run.Output;
}

} // namespace testsupport
