// Each word of argv matched against the command's options and the two every command has.
#include "cmdline.h"

#include <cstring>

#include "decimal.h"
#include "messages.h"

namespace {

const optionname helpoption = {"help", 'h', nullptr, once, "show this help and exit"};
const optionname versionoption = {"version", 'V', nullptr, once, "show the version and exit"};

// The largest size_t, an index that no vector reaches, so it can't be mistaken for a real option.
constexpr std::size_t none = static_cast<std::size_t>(-1);

// The index in all of the option of that letter, or of that long name; none for none.
std::size_t find(const std::vector<const optionname *> &all, char letter, const std::string &name)
{
    // The first match wins. A zero letter means the search goes by name, so an option without a
    // short name can't be matched by a letter typed on the command line.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (letter ? all[i]->letter == letter : name == all[i]->name)
            return i;
    return none;
}

int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr std::size_t helpwidth = 79, helpindent = 22;

// The columns text takes from at to end: a character each, a UTF-8
// character's continuation bytes taking none.
std::size_t columns(const std::string &text, std::size_t at, std::size_t end)
{
    std::size_t n = 0;
    // A UTF-8 continuation byte has the top bits 10, so the comparison adds 0 for it and 1 for any
    // other byte.
    for (; at < end; ++at)
        n += (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
    return n;
}

// Writes text's words from the column col on, each line that follows from
// the column indent, in lines of at most helpwidth columns; then a line end.
void wrap(std::FILE *out, const std::string &text, std::size_t col, std::size_t indent)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::size_t len = columns(text, at, end);
        // The 1 is the space before the word: from column 70 a word of 8 columns ends at 79 and
        // stays, one of 9 moves down. A word too long for any line is still written, since at the
        // indent no break is made.
        if (col > indent && col + 1 + len > helpwidth) {
            std::fputc('\n', out);
            col = 0;
        }
        if (col < indent) {
            std::fprintf(out, "%*s", static_cast<int>(indent - col), "");
            col = indent;
        } else if (col > 0) {
            std::fputc(' ', out);
            ++col;
        }
        std::fwrite(text.data() + at, 1, end - at, out);
        col += len;
        at = end + 1;
    }
    std::fputc('\n', out);
}

} // namespace

result readcmdline(
    int argc, char *argv[], const std::vector<const optionname *> &known,
    const std::function<result(std::size_t i, const std::string &opt, const char *value)> &take,
    cmdline *c)
{
    std::vector<const optionname *> all = known;
    // These go after the known options, so an index into known means the same option in all. Their
    // own indexes lie past the end of given, which is why use returns for them before it touches
    // given or calls take.
    all.insert(all.end(), {&helpoption, &versionoption});
    result refused;                                // the first value refused
    std::vector<const char *> given(known.size()); // the first value of each
    const auto use = [&](std::size_t k, const std::string &opt, const char *value) {
        if (all[k] == &helpoption) {
            c->help = true;
            return;
        }
        if (all[k] == &versionoption) {
            c->version = true;
            return;
        }
        // A second value is refused here without reaching take. A flag's value is null, so it
        // never counts as given and may be repeated. Later options still go to take after a
        // refusal, but only the first refusal is kept.
        const result taken =
            value && given[k] && !known[k]->repeatable
                ? result::failed(std::string("--") + known[k]->name +
                                 " may be given once only: " + given[k] + ", then " + value)
                : take(k, opt, value);
        if (!given[k])
            given[k] = value;
        if (!taken && refused)
            refused = taken;
    };
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!options || arg[0] != '-' || arg[1] == '\0') {
            c->operands.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        if (arg[1] == '-') {
            // The first equals sign splits the argument: "--name=a=b" has the value "a=b".
            // "--name=" has an empty value, not a missing one, so take must judge it.
            const char *eq = std::strchr(arg, '=');
            const std::string opt = eq ? std::string(arg, eq) : std::string(arg);
            const std::size_t k = find(all, '\0', opt.substr(2));
            if (k == none)
                return result::failed("unknown option: " + opt);
            const char *value = eq ? eq + 1 : nullptr;
            if (!all[k]->value && value)
                return result::failed(opt + " takes no value");
            if (all[k]->value && !value) {
                if (i + 1 == argc)
                    return result::failed(opt + " needs a value");
                // The next argument is the value even if it starts with a dash, and stepping i
                // keeps it from being read again as an option or operand.
                value = argv[++i];
            }
            use(k, opt, value);
            continue;
        }
        for (const char *p = arg + 1; *p; ++p) {
            const std::string opt = {'-', *p};
            const std::size_t k = find(all, *p, "");
            if (k == none)
                return result::failed("unknown option: " + opt);
            if (!all[k]->value) {
                use(k, opt, nullptr);
                continue;
            }
            // The rest of the argument is the value if there is any, else the next argument:
            // "-fsX" is the flag f, then s with "X".
            const char *value = p[1] ? p + 1 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value)
                return result::failed(opt + " needs a value");
            use(k, opt, value);
            break;
        }
    }
    // A refused value doesn't keep the user from the help or the version.
    return c->help || c->version ? result() : refused;
}

void describe(std::FILE *out, const optionname &o)
{
    // Both forms are equally wide, so long names line up with or without a letter.
    std::string form = o.letter ? std::string("  -") + o.letter + ", --" : "      --";
    form += o.name;
    if (o.value)
        form += std::string(" ") + o.value;
    std::fputs(form.c_str(), out);
    std::size_t col = columns(form, 0, form.size());
    // At least two spaces must part the option from its help. "  -r, --rom FILE" takes 16 columns,
    // so its help follows on the same line, while a form of 21 columns gets a line to itself.
    if (col + 2 > helpindent) {
        std::fputc('\n', out);
        col = 0;
    }
    wrap(out, o.repeatable ? o.help + " (repeatable)" : o.help, col, helpindent);
}

result takename(const std::string &opt, const char *value, const char **name, const char *what)
{
    // The value must not be null, so this suits only options that take one. On refusal *name is
    // left as it was.
    if (!*value)
        return result::failed(opt + " needs " + what);
    *name = value;
    return {};
}

void paragraph(std::FILE *out, const std::string &text)
{
    wrap(out, text, 0, 0);
}

void describecommon(std::FILE *out)
{
    describe(out, helpoption);
    describe(out, versionoption);
}

bool readnumber(const char *text, unsigned long *n, const char **end)
{
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long base = hex ? 16 : 10;
    const char *p = hex ? text + 2 : text;
    const char *first = p;
    unsigned long v = 0;
    // Digits past the bound are still stepped over, so the end falls after the last one. The
    // largest value reached is 99999999 * 16 + 15 = 1599999999, which fits 32 bits.
    for (int d; (d = hexdigit(*p)) >= 0 && static_cast<unsigned long>(d) < base; ++p)
        if (v <= decimalbig)
            v = v * base + static_cast<unsigned long>(d);
    if (end)
        *end = p;
    *n = v;
    return p > first && (end || *p == '\0');
}

int helporversion(bool help, void (*usage)(std::FILE *), const char *version)
{
    if (help)
        usage(stdout);
    else
        std::printf("%s %s\n", progname(), version);
    return reported();
}
