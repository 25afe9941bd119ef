// paypack: packs a file into a payload container, and unpacks, tests or lists
// one with the decoder that SETUP.EXE uses; -s makes SETUP.EXE itself. Every failure ends up in main's
// one catch: a single line on stderr and exit status 1.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "base/exception.h"
#include "tools/paypack/container_modes.h"
#include "tools/paypack/options.h"
#include "tools/paypack/output_file.h"
#include "tools/paypack/platform.h"
#include "tools/paypack/setup_modes.h"

namespace paypack {
namespace {

constexpr const char kVersion[] = "1.0.0";

int Run(const std::vector<std::string>& args) {
    const Options o = ParseArgs(args);
    switch (o.mode) {
        case Mode::Help: std::cout << UsageText(); break;
        case Mode::Version: std::cout << "paypack " << kVersion << "\n"; break;
        case Mode::Pack: Pack(o); break;
        case Mode::Unpack: Unpack(o); break;
        case Mode::Test: Test(o); break;
        case Mode::List: List(o); break;
        case Mode::Setup: Setup(o); break;
        case Mode::Inspect: Inspect(o); break;
    }
    std::cout.flush();
    if (!std::cout) throw base::Exception("(stdout): " + std::string(std::strerror(errno)));
    return 0;
}

}  // namespace
}  // namespace paypack

namespace {

int Main(const std::vector<std::string>& args) {
    paypack::InstallCleanupOnSignals();
    try {
        return paypack::Run(args);
    } catch (const base::Exception& e) {
        std::cerr << "paypack: " << e.message() << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "paypack: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "paypack: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

#ifdef _WIN32
// Windows: the command line as UTF-16, turned into UTF-8 like every text inside
// (Japanese file names and version texts whatever the console's code page);
// messages to a console go out as UTF-8 too.
#include "os/unicode.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(os::Narrow(argv[i]));
    const paypack::platform::Utf8Console console;
    return Main(args);
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
