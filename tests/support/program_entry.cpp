// The entry point of the test executables. Several test programs are compiled together into one
// executable (one translation unit: their shared templates are compiled once); each registers
// itself with QUILL_TEST_MAIN and still runs alone, in a process of its own:
//   <executable> tst_name [Qt Test arguments]
// or through a link named after the program (tests/tst_name), which the build lays beside it.

#include "support/test_env.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
struct Registered {
    std::string name;
    quill_test::TestEntry entry;
};

std::vector<Registered>& registry() {
    static std::vector<Registered> programs;
    return programs;
}

std::string stem(const char* path) {
    std::string name(path);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

const Registered* find(const std::string& name) {
    for (const auto& program : registry()) {
        if (program.name == name)
            return &program;
    }
    return nullptr;
}
} // namespace

bool quill_test::registerTest(const char* sourceFile, TestEntry entry) {
    registry().push_back({stem(sourceFile), entry});
    return true;
}

int main(int argc, char** argv) {
    // Started through a link named after one of its programs.
    if (const auto* program = find(stem(argv[0])))
        return program->entry(argc, argv);
    if (registry().size() == 1)
        return registry().front().entry(argc, argv);
    const Registered* program = argc > 1 ? find(argv[1]) : nullptr;
    if (!program) {
        std::fprintf(stderr, "usage: %s <test program> [Qt Test arguments]\ntest programs:", argv[0]);
        for (const auto& known : registry())
            std::fprintf(stderr, " %s", known.name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // Qt Test sees the program's own arguments.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    return program->entry(argc - 1, args.data());
}
