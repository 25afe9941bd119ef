/*
 * Parses paypack's argument list into Options in two passes. First each argument becomes a file
 * name, a long option applied through the kLongOptions table, or a group of single-letter flags.
 * Then, with the mode settled, each long option is checked against the modes it goes with, the
 * file names are counted, and OUT gets its default. Modes are kept as bit sets over the Mode enum,
 * so one table row can name the modes an option belongs to and a message can list their flags.
 */
#include "tools/paypack/options.h"

#include <algorithm>
#include <iterator>

#include "payload/pack/encoder.h"

namespace paypack {
namespace {

constexpr const char kSuffix[] = ".yb";
constexpr const char kSetupName[] = "SETUP.EXE";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Appends the pointer to the help, so each command-line error still reads as one line.
base::Exception Usage(const std::string& why) { return base::Exception(why + " (see paypack -h)"); }

// The modes that a flag of their own chooses, in the order the messages list them.
struct ModeFlag {
    char flag;
    Mode mode;
};
constexpr ModeFlag kModeFlags[] = {{'c', Mode::Pack}, {'d', Mode::Unpack}, {'t', Mode::Test},
                                   {'l', Mode::List}, {'s', Mode::Setup},  {'i', Mode::Inspect}};

// "-c -d -t -l -s -i", or those of `modes` alone.
using ModeSet = unsigned;
// Each Mode gets the bit of its enum position: Only(Mode::Test) is 1u << 2, which is 4.
constexpr ModeSet Only(Mode m) { return 1u << unsigned(m); }
// All bits are set, so every mode tests as a member; FlagsOf(kAnyMode) lists all six mode flags.
constexpr ModeSet kAnyMode = ~0u;
// Walks kModeFlags rather than the bits, so the text keeps that table's order, and Help and
// Version, which have no row there, never appear. FlagsOf(Only(Mode::Setup)) gives "-s".
std::string FlagsOf(ModeSet modes) {
    std::string text;
    for (const ModeFlag& m : kModeFlags) {
        if (!(modes & Only(m.mode))) continue;
        if (!text.empty()) text += ' ';
        text += std::string("-") + m.flag;
    }
    return text;
}

void SetMode(Options& o, Mode mode, bool& modeGiven, char flag) {
    // Repeating the same mode flag, as in -cc or -c -c, passes; only a second, different mode is
    // refused.
    if (modeGiven && o.mode != mode)
        throw Usage(std::string("-") + flag + " cannot be combined with another of " + FlagsOf(kAnyMode));
    o.mode = mode;
    modeGiven = true;
}

// The long options, one row each: the name, whether it takes a value
// (--name VALUE or --name=VALUE), the modes it goes with, and what it does.
struct LongOption {
    const char* name;
    bool takesValue;
    ModeSet modes;
    // Receives the option's name as typed, without any "=value", so that errors can name it; the
    // value is empty for options that take none.
    void (*apply)(Options& o, const std::string& name, const std::string& value);
};
constexpr LongOption kLongOptions[] = {
    {"--help", false, kAnyMode, [](Options& o, const std::string&, const std::string&) { o.mode = Mode::Help; }},
    {"--version", false, kAnyMode, [](Options& o, const std::string&, const std::string&) { o.mode = Mode::Version; }},
    {"--container", false, Only(Mode::Setup),
     [](Options& o, const std::string&, const std::string&) { o.container = true; }},
    {"--replaces", true, Only(Mode::Setup),
     [](Options& o, const std::string&, const std::string& v) { o.replaces.push_back(v); }},
    {"--file-version", true, Only(Mode::Setup),
     [](Options& o, const std::string& n, const std::string& v) {
         o.version.fileVersion = pe::ParseVersionQuad(v, n);
     }},
    {"--product-version", true, Only(Mode::Setup),
     [](Options& o, const std::string& n, const std::string& v) {
         o.version.productVersion = pe::ParseVersionQuad(v, n);
     }},
    {"--company", true, Only(Mode::Setup),
     [](Options& o, const std::string&, const std::string& v) { o.version.company = v; }},
    {"--product", true, Only(Mode::Setup),
     [](Options& o, const std::string&, const std::string& v) { o.version.product = v; }},
    {"--description", true, Only(Mode::Setup),
     [](Options& o, const std::string&, const std::string& v) { o.version.description = v; }},
    {"--copyright", true, Only(Mode::Setup),
     [](Options& o, const std::string&, const std::string& v) { o.version.copyright = v; }},
    {"--stub", true, Only(Mode::Setup), [](Options& o, const std::string&, const std::string& v) { o.stub = v; }},
};

const LongOption* FindLongOption(const std::string& name) {
    // A linear search for exact names, so an abbreviation such as --ver is an unknown option.
    for (const LongOption& option : kLongOptions)
        if (name == option.name) return &option;
    return nullptr;
}

}  // namespace

const char* UsageText() {
    return "paypack: packs files into payload containers and unpacks them\n"
           "\n"
           "usage:\n"
           "  paypack [-c] [-1..-9] [-f] [-q|-v] IN [OUT]  pack IN; OUT defaults to IN.yb\n"
           "  paypack -d [-f] [-q|-v] IN [OUT]             unpack; OUT defaults to IN without its\n"
           "                                               .yb (other names need OUT)\n"
           "  paypack -t [-q|-v] IN                        test: IN decodes whole\n"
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
           "  -s       make SETUP.EXE: pack IN into the SETUP.EXE stub that paypack carries;\n"
           "           IN must be a Windows executable (MZ and PE headers that parse)\n"
           "  --container\n"
           "           with -s: IN is a ready payload container, carried as it is; it must\n"
           "           decode whole, to a Windows executable\n"
           "  --replaces OLD.EXE\n"
           "           with -s, once per edition the fix applies to: SETUP.EXE replaces the\n"
           "           game executable only when it is one of these (size and SHA-256),\n"
           "           says that the update is applied when it is IN already, and refuses\n"
           "           any other; without it, any file is replaced. OLD.EXE must be a\n"
           "           Windows executable\n"
           "  -i       list what a SETUP.EXE carries: the container, the payload's size and\n"
           "           CRC-32 (checked by decoding), the executables it replaces\n"
           "  -1..-9   packing level: -1 fastest, -9 smallest (default -9)\n"
           "  -f       overwrite an existing OUT; write a container to a terminal. Nothing\n"
           "           else: no check of IN is left out\n"
           "  -q / -v  quiet (errors only) / verbose\n"
           "  -        as IN reads standard input, as OUT writes standard output;\n"
           "           with IN -, OUT defaults to standard output\n"
           "\n"
           "VERSION, for -s (UTF-8 texts; what is not given keeps the stub's own):\n"
           "  --file-version A.B.C.D    --product-version A.B.C.D   (each number at most 65535)\n"
           "  --company TEXT  --product TEXT  --description TEXT  --copyright TEXT\n"
           "  --stub FILE     fill in this stub instead of the carried one\n"
           "\n"
           "A container decodes whole when its tokens end where its header says, make the\n"
           "size its header gives, and nothing follows it; -d, -t, -l, -s --container and\n"
           "-i take no other.\n"
           "Output goes to a temporary file beside OUT, renamed to OUT when complete.\n"
           "Exit status: 0 on success, 1 on any error (one line on standard error; no\n"
           "OUT file is left).\n";
}

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    bool modeGiven = false, optionsEnd = false;
    std::vector<std::string> files;
    // The long options seen are kept for the mode check after the loop, because a mode flag may
    // come after them.
    std::vector<const LongOption*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty argument are file names, and so is every argument after "--",
        // even one that starts with a dash.
        if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
        } else if (a[1] == '-') {
            // Only the first '=' splits: --company=A=B sets the company to "A=B".
            const auto eq = a.find('=');
            const std::string name = a.substr(0, eq);
            const LongOption* option = FindLongOption(name);
            if (!option) throw Usage("unknown option " + a);
            std::string value;
            if (!option->takesValue) {
                if (eq != std::string::npos) throw Usage(name + " takes no value");
            } else if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is the value whatever it looks like, so --product -x sets the
                // product to "-x".
                value = args[++i];
            } else {
                throw Usage(name + " needs a value");
            }
            // Applied at once, so a repeated option such as --company keeps its last value, while
            // --replaces appends each one.
            option->apply(o, name, value);
            given.push_back(option);
        } else {
            // Single-letter flags may be grouped: -9fv sets level 9, force and verbose.
            for (char c : a.substr(1)) {
                const auto mode = std::find_if(std::begin(kModeFlags), std::end(kModeFlags),
                                               [c](const ModeFlag& m) { return m.flag == c; });
                if (mode != std::end(kModeFlags)) {
                    SetMode(o, mode->mode, modeGiven, c);
                    continue;
                }
                switch (c) {
                    case 'f': o.force = true; break;
                    // -q and -v overwrite each other, so the last one given wins.
                    case 'q': o.verbosity = 0; break;
                    case 'v': o.verbosity = 2; break;
                    // Set directly rather than through SetMode, so -c -h raises no conflict.
                    case 'h': o.mode = Mode::Help; break;
                    case 'V': o.mode = Mode::Version; break;
                    default:
                        // A digit is a level only inside the encoder's kMinLevel..kMaxLevel range,
                        // and any other digit is an unknown option; the last level given wins.
                        if (c >= '0' + payload::kMinLevel && c <= '0' + payload::kMaxLevel) {
                            o.level = c - '0';
                        } else {
                            throw Usage(std::string("unknown option -") + c);
                        }
                }
            }
        }
    }
    // -h and -V answer a line that parses, whatever mode, options and file
    // names it also gives: those are not checked against each other.
    if (o.mode == Mode::Help || o.mode == Mode::Version) return o;

    // Checked only now, because the mode is final only at the end of the line: --replaces X -s
    // passes, while --replaces X -d is refused as "--replaces goes with -s only".
    for (const LongOption* option : given) {
        if (!(option->modes & Only(o.mode)))
            throw Usage(std::string(option->name) + " goes with " + FlagsOf(option->modes) + " only");
    }
    // o.level stays 0 unless a digit flag set it, so -s --container -5 is refused; --container was
    // already tied to -s above.
    if (o.container && o.level) throw Usage("--container carries IN as it is: no packing level");
    if (files.empty()) throw Usage("no input file");
    // Only modes that write a file accept OUT; -t, -l and -i take IN alone.
    const bool takesOut = o.mode == Mode::Pack || o.mode == Mode::Unpack || o.mode == Mode::Setup;
    if (files.size() > (takesOut ? 2u : 1u)) throw Usage("too many file names");
    o.in = files[0];
    if (files.size() == 2) {
        o.out = files[1];
    } else if (takesOut) {
        if (o.mode == Mode::Setup) {
            // Chosen before the "-" case, so -s writes SETUP.EXE even when IN is standard input,
            // and writes standard output only when OUT is given as "-".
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
