// Writes the seed inputs of the whole-store fuzz target (fuzz/store_input.h) into a folder:
// real stores of a few books made by the book store itself, and the same with an index or
// the table missing.
//
//   store_seeds CORPUS
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store_input.h"
#include "tomehold/store/bookstore.h"

namespace {

std::string readfile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A store of n books, made in the current folder and read back.
fuzzstore::files store(int n) {
    for (const char* name : fuzzstore::kNames) std::remove(name);
    {
        bookstore s;
        if (!s.open().ok) return {};
        for (int i = 0; i < n; ++i) {
            bookrecord b;
            std::string isbn = "97800000000" + std::to_string(10 + i);
            std::string title = "Seed book " + std::to_string(i);
            std::memcpy(b.bytes, isbn.data(), isbn.size());
            std::memcpy(b.bytes + bookfields[kTitleField].offset, title.data(), title.size());
            s.add(b);
        }
    }
    fuzzstore::files f;
    for (int i = 0; i < 3; ++i) f.bytes[i] = readfile(fuzzstore::kNames[i]);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_seeds CORPUS\n");
        return 2;
    }
    const std::filesystem::path corpus = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(corpus);
    char tmpl[] = "/tmp/store-seeds-XXXXXX";
    if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) return 1;
    int made = 0;
    auto write = [&](const fuzzstore::files& f) {
        std::ofstream(corpus / ("store-" + std::to_string(++made)), std::ios::binary)
            << fuzzstore::pack(f);
    };
    for (int n : {0, 1, 3}) {
        fuzzstore::files f = store(n);
        write(f);
        for (int missing = 0; missing < 3; ++missing) {
            fuzzstore::files less = f;
            less.present[missing] = false;
            write(less);
        }
    }
    std::filesystem::remove_all(tmpl);
    return 0;
}
