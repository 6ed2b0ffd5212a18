// standard: what every program answers on its command line, and how it ends its output.
//
// `--help` prints the program's usage on standard output and `--version` its name and
// version, before the program opens or makes anything; both exit 0. Standard output that
// cannot be written (a full disk, a closed pipe, /dev/full) is a failure: said on standard
// error, with the program's failing exit status.
#pragma once

#include <string>

namespace cli {

// The project's version, "1.0.0".
const char* version();

// What the command line asks of every program.
enum class asked { run, help, version };
// --help or --version among the arguments, before "--"; the first given wins.
asked standardoption(int argc, char** argv);

// Answers --help (usage) or --version (the version line of program in package) when the
// command line asks one, into *status (0, or failstatus when standard output failed): true
// when it did, and the program is to end with *status.
bool answered(int argc, char** argv, const char* program, const char* package,
              const std::string& usage, int failstatus, int* status);

// The version line: "thbooks (tomehold) 1.0.0".
std::string versionline(const char* program, const char* package);

// Prints text on standard output and ends it: exit status 0, or failstatus when it could not
// be written (said).
int printandend(const char* program, const std::string& text, int failstatus);

// The end of a program's standard output: everything written out; status when it was,
// failstatus when it could not be (said on standard error as "PROGRAM: standard output: No
// space left on device").
int endstdout(const char* program, int status, int failstatus);

}  // namespace cli
