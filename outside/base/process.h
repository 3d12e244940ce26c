// Running another program without a shell: the arguments go to the program exactly as given, so
// a printer name or a file name typed by the user can never change the command. Used for the
// print spooler and the clipboard tools. Also what this process itself may use.
#pragma once

#include <string>
#include <vector>

namespace tavir {

struct ProcessResult {
  bool started = false;  // false: the program could not be run (see error_number)
  int error_number = 0;  // errno of the failed start (ENOENT: not found on PATH)
  int exit_status = 0;   // exit code; 128 + signal number when killed by a signal
  std::string output;    // standard output and error together, when asked to capture them
};

// Runs args[0] (looked up on PATH) with the arguments args[1..], writes `input` to its standard
// input (then closes it) and waits for it to end. Standard output and error are inherited, or
// with `capture` collected into the result's output. The program starts with no signal blocked,
// whatever the caller blocks, and with no descriptor of this process but its standard input,
// output and error (never a client's socket or a database file).
ProcessResult RunProgram(const std::vector<std::string>& args, const std::string& input = "",
                         bool capture = false);

// True when `name` is an executable file in one of the folders of PATH.
bool OnPath(const std::string& name);

// What tells the process `pid` apart from every other process, even one that takes its number
// later: the boot's identity and the process's start time. Empty when no such process runs.
std::string ProcessIdentity(int pid);

// This machine's host name; empty when it cannot be read.
std::string HostName();

// Whether this process may use more than one processor.
bool SeveralProcessors();
// How many processors the process may use (its affinity mask); at least 1.
int UsableProcessors();

}  // namespace tavir
