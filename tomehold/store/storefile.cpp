/*
 * Opens one file of the store, takes its size and first bytes into a storefile and closes it,
 * turning each failure into an error number that reason puts into words.
 */
#include "tomehold/store/storefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

storefile lookat(const char* name, bool forwriting) {
    storefile f;
    int err = 0;
    int fd = storage::openfile(name, forwriting, &err);
    if (fd < 0) {
        // Any failure but ENOENT still counts the file as present, with its error kept.
        f.present = err != ENOENT;
        f.error = err;
        return f;
    }
    f.present = true;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        f.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        f.error = storefile::kNotRegular;
    } else {
        f.size = long(st.st_size);
        ssize_t n = pread(fd, f.head, sizeof f.head, 0);
        if (n < 0) f.error = errno;
    }
    ::close(fd);
    return f;
}

const char* reason(const storefile& f) {
    return storage::errortext(f.error);
}
