// Opens arbitrary bytes as an index file and runs searches, steps, insertions and removals.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scratch_dir.h"
#include "storage/keyindex.h"

namespace {

void enterdir() {
    fuzzscratch::enter("fuzz-keyindex");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterdir();
    // The first byte steers the operations; the rest is the file. Its key length field
    // decides the object's, so that most inputs open.
    if (size < 1) return 0;
    uint8_t ops = data[0];
    data++;
    size--;
    if (std::FILE* f = std::fopen("ix", "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    uint8_t keylen = size >= 4 ? data[2] : 4;
    if (keylen == 0) keylen = 1;
    keyindex k("ix", keylen);
    if (k.getstatus() == 1 || k.getstatus() == 129) return 0;

    // Keys taken from the end of the input, so that they meet keys in the file.
    char key[300] = {};
    size_t klen = size > 0 ? data[size - 1] % 20 : 0;
    for (size_t i = 0; i < klen && i < size; ++i) key[i] = static_cast<char>(data[size - 1 - i]);

    idxnode from;
    from.self = static_cast<int32_t>(ops);
    for (int16_t mode = 0; mode < 3; ++mode) {
        idxnode n = k.find(key, from, mode, 0);
        n = k.find(key, n, mode, 1);
        n = k.find(key, from, mode, 1);
    }
    idxnode n = k.step(from, 0);
    for (int i = 0; i < 8; ++i) n = k.step(n, static_cast<int16_t>(i % 4));
    if (ops & 1) k.insert(key, 7);
    if (ops & 2) k.remove(k.find(key, from, 0, 0));
    if (ops & 4) k.remove(k.step(from, 1));
    if (ops & 8) {
        idxnode repl = k.step(from, 0);
        repl.key[0] = static_cast<char>(ops);
        k.replace(k.step(from, 0), repl);
    }
    if (ops & 16) k.insert("", 1);
    if (ops & 32) k.reset();
    if (ops & 64) {
        char big[300];
        std::memset(big, 'z', sizeof big - 1);
        big[sizeof big - 1] = '\0';
        k.find(big, from, 1, 0);
        k.insert(big, 2);
    }
    k.find(key, from, 0, 0);
    (void)k.keycount();
    return 0;
}
