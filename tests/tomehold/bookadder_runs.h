// What the tests that run bookadder in processes of their own share: a bookadder started on a
// pipe, and the check of the transactions writer's log against the sequence it makes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "storage/dbtable.h"
#include "tests/tomehold/crash_books.h"
#include "tomehold/store/translog.h"

namespace crash_test {

struct adderprocess {
    pid_t pid;
    int out;  // the read end of its standard output
};

// A bookadder of run `run` (in mode "changes" or "transactions", or the plain adds without
// one), its output on a pipe, its words on standard error appended to the file `log`.
inline adderprocess startadder(int run, const char* mode, const char* log) {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(p[1], STDOUT_FILENO);
        int err = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(err, STDERR_FILENO);
        close(p[0]);
        const std::string r = std::to_string(run);
        execl(BOOKADDER_PATH, "bookadder", r.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(p[1]);
    return {pid, p[0]};
}

// A count as the table's field holds it ("" when blank).
inline std::string countword(const countvalue& v) {
    return v.blank ? "" : counttext(v.tenths);
}

// THLOG.DBF as the transactions writer leaves it: at least the transactions that returned,
// at most `inflight` more, each record the writer's sequence gives (crash_books.h); onhand
// and onorder (a count for each of its books, as stocked) end as the records leave them.
inline void checklogsequence(int64_t returned, int inflight, std::vector<countvalue>* onhand,
                             std::vector<countvalue>* onorder) {
    dbtable log(kLogName, 0, 8192, true);
    const int64_t n = log.reccount();
    EXPECT_GE(n, returned) << "a transaction that returned is lost";
    EXPECT_LE(n, returned + inflight) << "more transactions than were made";
    for (int32_t g = 0; g < n; ++g) {
        logrecord rec;
        log.readrec(g, rec.bytes);
        logentry e;
        ASSERT_TRUE(readlog(reinterpret_cast<const unsigned char*>(rec.bytes), &e)) << g;
        const size_t b = size_t(g % kTxBooks);
        const txstep step = txof(g);
        EXPECT_EQ(e.isbn, nthbook(0, int(b)).first) << "record " << g;
        EXPECT_EQ(e.kind, step.kind) << "record " << g;
        EXPECT_EQ(e.copies, step.copies) << "record " << g;
        std::string why;
        ASSERT_TRUE(applykind(step.kind, step.copies, &(*onhand)[b], &(*onorder)[b], &why)) << why;
        EXPECT_EQ(countword(e.onhand), countword((*onhand)[b])) << "record " << g;
        EXPECT_EQ(countword(e.onorder), countword((*onorder)[b])) << "record " << g;
    }
}

}  // namespace crash_test
