// A program started through RunProgram gets standard input, output and error and nothing else
// of this process: not a socket, not a file opened without close-on-exec, not a pipe.
#include "outside/base/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace tavir {
namespace {

TEST(RunProgram, TheChildGetsOnlyTheStandardDescriptors) {
  std::vector<int> mine;
  // A listening socket, a file and a pipe, none of them close-on-exec, and a high number.
  mine.push_back(socket(AF_INET, SOCK_STREAM, 0));
  mine.push_back(open("/dev/null", O_RDONLY));
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  mine.push_back(pipe_ends[0]);
  mine.push_back(pipe_ends[1]);
  mine.push_back(fcntl(mine[1], F_DUPFD, 900));
  for (int fd : mine) ASSERT_GE(fd, 3);
  for (const bool capture : {true, false}) {
    ProcessResult r = RunProgram({TAVIR_LIST_FDS}, "", capture);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_status, 0);
    if (capture) {
      EXPECT_EQ(r.output, "0 1 2\n");
    }
  }
  for (int fd : mine) close(fd);
}

TEST(RunProgram, AMissingProgramIsSaid) {
  ProcessResult r = RunProgram({"tavir-no-such-program-here"});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error_number, ENOENT);
}

TEST(ProcessIdentity, TellsARunningProcessFromNone) {
  const std::string me = ProcessIdentity(static_cast<int>(getpid()));
  EXPECT_FALSE(me.empty());
  EXPECT_EQ(me, ProcessIdentity(static_cast<int>(getpid())));
  EXPECT_TRUE(ProcessIdentity(0).empty());
  EXPECT_TRUE(ProcessIdentity(999999999).empty());
}

}  // namespace
}  // namespace tavir
