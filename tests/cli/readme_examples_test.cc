// The README's usage examples run as written: every `tavir` command of the sh blocks of its
// "Usage" and "Runs" parts, in order, through a shell in an empty folder (so `tavir demo` makes
// the ./tavir-demo database the others name), each ending with status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "outside/base/process.h"
#include "support/e2e.h"

namespace tavir::testing {
namespace {

// The commands of the sh blocks under the README's headings that start with one of `parts`:
// continuation lines joined, comments after " #" dropped.
std::vector<std::string> ExampleCommands(const std::string& readme,
                                         const std::vector<std::string>& parts) {
  std::vector<std::string> commands;
  std::istringstream lines(readme);
  std::string line, pending;
  bool in_part = false, in_block = false;
  while (std::getline(lines, line)) {
    if (line.rfind("## ", 0) == 0) {
      in_part = false;
      for (const std::string& p : parts) in_part = in_part || line.rfind("## " + p, 0) == 0;
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block && line == "```sh";
      continue;
    }
    if (!in_part || !in_block) continue;
    if (const std::size_t hash = line.find(" #"); hash != std::string::npos) line.resize(hash);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const bool continues = !line.empty() && line.back() == '\\';
    if (continues) line.pop_back();
    pending += line;
    if (continues) continue;
    const std::size_t first = pending.find_first_not_of(' ');
    if (first != std::string::npos && pending.compare(first, 6, "tavir ") == 0) {
      commands.push_back(pending.substr(first));
    }
    pending.clear();
  }
  return commands;
}

TEST(ReadmeExamples, RunAsWrittenOnTheDemoDatabase) {
  const std::string readme = ReadWholeFile(std::string(TAVIR_SOURCE_DIR) + "/README.md");
  const std::vector<std::string> commands = ExampleCommands(readme, {"Usage", "Runs"});
  ASSERT_GE(commands.size(), 10u) << "the README's examples were not found";
  EXPECT_EQ(commands.front().rfind("tavir demo", 0), 0u) << commands.front();
  ScratchDir dir;
  // `tavir` on PATH is the program under test.
  const std::string bin = dir.File("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  WriteWholeFile(bin + "/tavir", std::string("#!/bin/sh\nexec '") + TAVIR_BIN + "' \"$@\"\n");
  ASSERT_EQ(chmod((bin + "/tavir").c_str(), 0755), 0);
  const std::string work = dir.File("work");
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  for (const std::string& command : commands) {
    const std::string script =
        "cd '" + work + "' && PATH='" + bin + "':\"$PATH\" TAVIR_CONF= " + command + " </dev/null";
    ProcessResult r = RunProgram({"bash", "-c", script}, "", true);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_status, 0) << command << "\n" << r.output;
  }
}

}  // namespace
}  // namespace tavir::testing
