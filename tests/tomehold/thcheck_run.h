// thcheck run as a user runs it: what it prints (standard output and errors) and its exit
// status.
#pragma once

#include <string>

#include "tests/support/run_command.h"

namespace thcheck_test {

struct result {
    int status;
    std::string out;
};

inline result thcheck(const std::string& args) {
    result r;
    r.out =
        test_support::command_output(std::string(THCHECK_PATH) + " " + args + " 2>&1", &r.status);
    return r;
}

}  // namespace thcheck_test
