#include "tools/paypack/options.h"

#include <optional>

#include "payload/pack/encoder.h"

namespace paypack {
namespace {

constexpr const char kSuffix[] = ".yb";
constexpr const char kSetupName[] = "SETUP.EXE";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

base::Exception Usage(const std::string& why) { return base::Exception(why + " (see paypack -h)"); }

void SetMode(Options& o, Mode mode, bool& modeGiven, char flag) {
    if (modeGiven && o.mode != mode)
        throw Usage(std::string("-") + flag + " cannot be combined with another of -c -d -t -l -s -i");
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
           "  paypack -s [-1..-9] [-f] [-q|-v] [VERSION] IN [OUT]\n"
           "                                               make SETUP.EXE carrying the executable IN;\n"
           "                                               OUT defaults to SETUP.EXE\n"
           "  paypack -s --container [-f] [-q|-v] [VERSION] IN [OUT]\n"
           "                                               the same, carrying the ready container IN\n"
           "                                               as it is\n"
           "  paypack -s ... --replaces OLD.EXE [--replaces OLD2.EXE ...] IN [OUT]\n"
           "                                               the same, replacing only these executables\n"
           "  paypack -i IN                                list what the SETUP.EXE IN carries: the\n"
           "                                               payload, and the executables it replaces\n"
           "  paypack -h | -V | --version\n"
           "\n"
           "  -c       pack (the default)\n"
           "  -d       unpack, with the decoder that SETUP.EXE uses\n"
           "  -s       make SETUP.EXE: pack IN into the SETUP.EXE stub that paypack carries\n"
           "           (-f also packs an IN that is not a Windows executable)\n"
           "  --container\n"
           "           with -s: IN is a ready payload container, carried as it is; it must\n"
           "           decode, to a Windows executable unless -f\n"
           "  --replaces OLD.EXE\n"
           "           with -s, once per edition the fix applies to: SETUP.EXE replaces the\n"
           "           game executable only when it is one of these (size and SHA-256),\n"
           "           says that the update is applied when it is IN already, and refuses\n"
           "           any other; without it, any file is replaced\n"
           "  -i       list what a SETUP.EXE carries: the container, the payload's size and\n"
           "           CRC-32 (checked by decoding), the executables it replaces\n"
           "  -1..-9   packing level: -1 fastest, -9 smallest (default -9)\n"
           "  -f       overwrite an existing OUT; write a container to a terminal\n"
           "  -q / -v  quiet (errors only) / verbose\n"
           "  -        as IN reads standard input, as OUT writes standard output;\n"
           "           with IN -, OUT defaults to standard output\n"
           "\n"
           "VERSION, for -s (UTF-8 texts; what is not given keeps the stub's own):\n"
           "  --file-version A.B.C.D    --product-version A.B.C.D   (each number at most 65535)\n"
           "  --company TEXT  --product TEXT  --description TEXT  --copyright TEXT\n"
           "  --stub FILE     fill in this stub instead of the carried one\n"
           "\n"
           "Output goes to a temporary file beside OUT, renamed to OUT when complete.\n"
           "Exit status: 0 on success, 1 on any error (one line on standard error).\n";
}

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    bool modeGiven = false, optionsEnd = false;
    std::vector<std::string> files;
    bool setupOptionGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        } else if (a == "--container") {
            o.container = true;
            setupOptionGiven = true;
        } else if (a == "--replaces" || a.rfind("--replaces=", 0) == 0) {
            if (a.size() > 10) {
                o.replaces.push_back(a.substr(11));
            } else if (i + 1 < args.size()) {
                o.replaces.push_back(args[++i]);
            } else {
                throw Usage("--replaces needs a value");
            }
        } else if (a[1] == '-') {
            // --name VALUE or --name=VALUE
            const auto eq = a.find('=');
            const std::string name = a.substr(0, eq);
            std::string* text = nullptr;
            std::optional<std::string>* optionalText = nullptr;
            std::optional<pe::VersionQuad>* quad = nullptr;
            if (name == "--company")
                optionalText = &o.version.company;
            else if (name == "--product")
                optionalText = &o.version.product;
            else if (name == "--description")
                optionalText = &o.version.description;
            else if (name == "--copyright")
                optionalText = &o.version.copyright;
            else if (name == "--file-version")
                quad = &o.version.fileVersion;
            else if (name == "--product-version")
                quad = &o.version.productVersion;
            else if (name == "--stub")
                text = &o.stub;
            else
                throw Usage("unknown option " + a);
            std::string value;
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw Usage(name + " needs a value");
            }
            if (optionalText) *optionalText = value;
            if (quad) *quad = pe::ParseVersionQuad(value, name);
            if (text) *text = value;
            setupOptionGiven = true;
        } else {
            for (char c : a.substr(1)) {
                switch (c) {
                    case 'c': SetMode(o, Mode::Pack, modeGiven, c); break;
                    case 'd': SetMode(o, Mode::Unpack, modeGiven, c); break;
                    case 't': SetMode(o, Mode::Test, modeGiven, c); break;
                    case 'l': SetMode(o, Mode::List, modeGiven, c); break;
                    case 's': SetMode(o, Mode::Setup, modeGiven, c); break;
                    case 'i': SetMode(o, Mode::Inspect, modeGiven, c); break;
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

    if (setupOptionGiven && o.mode != Mode::Setup)
        throw Usage("version options, --stub and --container go with -s only");
    if (!o.replaces.empty() && o.mode != Mode::Setup) throw Usage("--replaces goes with -s only");
    if (o.container && o.level) throw Usage("--container carries IN as it is: no packing level");
    if (files.empty()) throw Usage("no input file");
    const bool takesOut = o.mode == Mode::Pack || o.mode == Mode::Unpack || o.mode == Mode::Setup;
    if (files.size() > (takesOut ? 2u : 1u)) throw Usage("too many file names");
    o.in = files[0];
    if (files.size() == 2) {
        o.out = files[1];
    } else if (takesOut) {
        if (o.mode == Mode::Setup) {
            o.out = kSetupName;  // in the current folder
        } else if (o.in == "-") {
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
