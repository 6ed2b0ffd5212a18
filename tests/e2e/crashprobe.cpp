// crashprobe: a KORVA program that crashes inside malloc, for the test that a crash's
// terminal restore calls only what is safe in a signal handler.
//
//   crashprobe    shows its screen; the key c prints "crashprobe: crashing" on standard
//                 error, then crashes (SIGSEGV) inside a call of malloc
//
// A crash inside malloc or stdio leaves their locks held: a handler that then allocates or
// writes through stdio (as curses' own end of the screen does) hangs for ever. So this
// program replaces malloc, calloc, realloc, free and stdio's fflush, fwrite, fputs and fputc
// with ones that pass each call on to the C library, and from the crash on report any call
// on the terminal ("crashprobe: fflush called after the crash") and end the process with
// status 86 instead of hanging. Without a sanitizer only: a sanitizer brings its own malloc.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korva/mouse.h"
#include "korva/oscreen.h"
#include "korva/video.h"

namespace {

volatile std::sig_atomic_t crash_in_next_malloc = 0;
volatile std::sig_atomic_t crashed = 0;

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
int _IO_fflush(FILE*);
size_t _IO_fwrite(const void*, size_t, size_t, FILE*);
int _IO_fputs(const char*, FILE*);
}

namespace {

// Called in place of a function the crash may have left locked. The report goes to the
// terminal itself: standard error is kept aside while the program has the screen.
void check(const char* what) {
    if (crashed == 0) return;
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY);
    const char* tail = " called after the crash\r\n";
    ssize_t r = write(tty, "crashprobe: ", 12);
    r = write(tty, what, std::strlen(what));
    r = write(tty, tail, std::strlen(tail));
    (void)r;
    _exit(86);
}

}  // namespace

extern "C" {

void* malloc(size_t n) noexcept {
    check("malloc");
    if (crash_in_next_malloc != 0) {
        crash_in_next_malloc = 0;
        crashed = 1;
        std::raise(SIGSEGV);  // as a heap's damage would, with its lock held
    }
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) noexcept {
    check("calloc");
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) noexcept {
    check("realloc");
    return __libc_realloc(p, n);
}
void free(void* p) noexcept {
    check("free");
    __libc_free(p);
}
int fflush(FILE* f) {
    check("fflush");
    return _IO_fflush(f);
}
size_t fwrite(const void* p, size_t size, size_t n, FILE* f) {
    check("fwrite");
    return _IO_fwrite(p, size, n, f);
}
int fputs(const char* s, FILE* f) {
    check("fputs");
    return _IO_fputs(s, f);
}
int fputc(int c, FILE* f) {
    check("fputc");
    unsigned char b = static_cast<unsigned char>(c);
    return _IO_fwrite(&b, 1, 1, f) == 1 ? c : EOF;
}

}  // extern "C"
#endif

namespace {

class probe : public oScreen {
  public:
    bool done = false;
    int handle_key_event() override {
        int code = getkeycode();
        if (code == 'c') {
            std::fprintf(stderr, "crashprobe: crashing\n");
            crash_in_next_malloc = 1;
            void* (*volatile allocate)(size_t) = std::malloc;
            void* p = allocate(16);
            std::free(p);
        } else if (code == 27) {
            done = true;
        }
        return 0;
    }
};

}  // namespace

int main() {
    initmouse();
    KORVA_SETUP();
    probe p;
    p.writeat(1, 1, 15, 1, " KORVA crash probe: c crashes inside malloc, Esc quits ");
    p.linecursor();
    while (!p.done) p.handle_events();
    return 0;
}
