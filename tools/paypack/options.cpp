#include "tools/paypack/options.h"

#include "payload/pack/encoder.h"

namespace paypack {
namespace {

constexpr const char kSuffix[] = ".yb";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

base::Exception Usage(const std::string& why) { return base::Exception(why + " (see paypack -h)"); }

void SetMode(Options& o, Mode mode, bool& modeGiven, char flag) {
    if (modeGiven && o.mode != mode)
        throw Usage(std::string("-") + flag + " cannot be combined with another of -c -d -t -l");
    o.mode = mode;
    modeGiven = true;
}

}  // namespace

const char* UsageText() {
    return "paypack: packs files into payload containers and unpacks them\n"
           "\n"
           "usage:\n"
           "  paypack [-c] [-1..-9] [-f] [-q|-v] IN [OUT]  pack IN; OUT defaults to IN.yb\n"
           "  paypack -d [-f] [-q|-v] IN [OUT]             unpack; OUT defaults to IN without its\n"
           "                                               .yb (other names need OUT)\n"
           "  paypack -t [-q|-v] IN                        test: decode, check the header's size\n"
           "  paypack -l IN                                list the header fields and the ratio, and\n"
           "                                               time the decoding\n"
           "  paypack -h | -V | --version\n"
           "\n"
           "  -c       pack (the default)\n"
           "  -d       unpack, with the decoder that SETUP.EXE uses\n"
           "  -1..-9   packing level: -1 fastest, -9 smallest (default -9)\n"
           "  -f       overwrite an existing OUT; write a container to a terminal\n"
           "  -q / -v  quiet (errors only) / verbose\n"
           "  -        as IN reads standard input, as OUT writes standard output;\n"
           "           with IN -, OUT defaults to standard output\n"
           "\n"
           "Output goes to a temporary file beside OUT, renamed to OUT when complete.\n"
           "Exit status: 0 on success, 1 on any error (one line on standard error).\n";
}

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    bool modeGiven = false, optionsEnd = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
        } else if (a == "--version") {
            o.mode = Mode::Version;
        } else if (a == "--help") {
            o.mode = Mode::Help;
        } else if (a[1] == '-') {
            throw Usage("unknown option " + a);
        } else {
            for (char c : a.substr(1)) {
                switch (c) {
                    case 'c': SetMode(o, Mode::Pack, modeGiven, c); break;
                    case 'd': SetMode(o, Mode::Unpack, modeGiven, c); break;
                    case 't': SetMode(o, Mode::Test, modeGiven, c); break;
                    case 'l': SetMode(o, Mode::List, modeGiven, c); break;
                    case 'f': o.force = true; break;
                    case 'q': o.verbosity = 0; break;
                    case 'v': o.verbosity = 2; break;
                    case 'h': o.mode = Mode::Help; break;
                    case 'V': o.mode = Mode::Version; break;
                    default:
                        if (c >= '0' + payload::kMinLevel && c <= '0' + payload::kMaxLevel) {
                            o.level = c - '0';
                        } else {
                            throw Usage(std::string("unknown option -") + c);
                        }
                }
            }
        }
    }
    // -h and -V answer whatever else the line says.
    if (o.mode == Mode::Help || o.mode == Mode::Version) return o;

    if (files.empty()) throw Usage("no input file");
    const bool takesOut = o.mode == Mode::Pack || o.mode == Mode::Unpack;
    if (files.size() > (takesOut ? 2u : 1u)) throw Usage("too many file names");
    o.in = files[0];
    if (files.size() == 2) {
        o.out = files[1];
    } else if (takesOut) {
        if (o.in == "-") {
            o.out = o.in;  // "-": standard output
        } else if (o.mode == Mode::Pack) {
            o.out = o.in + kSuffix;
        } else if (EndsWith(o.in, kSuffix) && o.in.size() > sizeof kSuffix - 1 && o.in[o.in.size() - 4] != '/') {
            o.out = o.in.substr(0, o.in.size() - (sizeof kSuffix - 1));
        } else {
            throw Usage(o.in + ": name does not end in .yb; give OUT");
        }
    }
    return o;
}

}  // namespace paypack
