// Feeds every file of the given folders, in name order, to a fuzz target's
// entry point once, as the fuzzer does when it replays its corpus:
//   corpus_<target> <folder>...
// A crash or sanitizer report ends the program; an empty or missing folder is
// an error too (the corpus would silently stop being checked).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tam);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s <pasta do corpus>...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::error_code erro;
        std::vector<fs::path> arquivos;
        for (const auto& e : fs::recursive_directory_iterator(argv[i], erro))
            if (e.is_regular_file()) arquivos.push_back(e.path());
        if (erro || arquivos.empty()) {
            std::fprintf(stderr, "%s: pasta ausente ou vazia\n", argv[i]);
            return 1;
        }
        std::sort(arquivos.begin(), arquivos.end());
        for (const fs::path& p : arquivos) {
            std::ifstream f(p, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            std::printf("%s (%zu bytes)\n", p.filename().c_str(), bytes.size());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
        std::printf("%zu entrada(s) de %s\n", arquivos.size(), argv[i]);
    }
    return 0;
}
