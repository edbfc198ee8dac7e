// The libFuzzer side of one fuzz target: the process is set up as the
// program runs (a GUI application on the offscreen platform, the C numeric
// locale), then every input goes to the entry of the reader this target was
// built for.
#include "FuzzReaders.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef KORVEL_FUZZ_READER
#error "KORVEL_FUZZ_READER names the reader of the target"
#endif

namespace {
const TFuzzReader* gReader = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gReader = findFuzzReader(KORVEL_FUZZ_READER);
    if (!gReader) {
        std::fprintf(stderr, "fuzz: no reader named %s\n", KORVEL_FUZZ_READER);
        std::exit(2);
    }
    // The reader's input size limit goes in front of the flags, so one given
    // on the command line still wins (libFuzzer reads the flags after this).
    static std::vector<char*> args;
    static std::string maxLen = "-max_len=" + std::to_string(gReader->MaxInput);
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, maxLen.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives as long as the process; fonts and picture decoders need it. It
    // sees only the program name, so it takes none of libFuzzer's flags.
    static int appArgc = 1;
    static char* appArgv[] = {args[0], nullptr};
    new QGuiApplication(appArgc, appArgv);
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gReader->Entry(data, size);
    return 0;
}
