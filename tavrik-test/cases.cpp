// The cases file parsed by toml++, then walked key by key, each value checked where it stands.
#include "cases.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>
#include <string_view>

#include "cmdline.h"
#include "failure.h"
#include "picture.h"
#include "readwhole.h"
#include "session.h"
#include "snapshotfile.h"

namespace {

// The keys of the file, of a test, and of the tables within a test.
constexpr std::initializer_list<const char *> filekeys = {
    "snapshot", "symbols", "listing", "test", "tape", "fast_load", "load"};
// known() refuses any key missing from this list and prints the list in its message. A new key
// needs both an entry here and code in test() that reads it: listed only, it would be accepted and
// ignored; read only, it would be refused as unknown.
constexpr std::initializer_list<const char *> testkeys = {
    "name",  "snapshot", "call",    "until",   "until_halt", "frames", "set",  "poke",
    "input", "expect",   "peek",    "tstates", "text",       "png",    "out",  "in",
    "keep",  "border",   "speaker", "stub",    "calls",      "writes", "tape", "fast_load"};
constexpr std::initializer_list<const char *> loadkeys = {"until", "until_tape_end", "frames"};
constexpr std::initializer_list<const char *> bytekeys = {"at", "bytes"};
constexpr std::initializer_list<const char *> inputkeys = {"wait", "keys", "type"};
constexpr std::initializer_list<const char *> budgetkeys = {"max", "exact"};
constexpr std::initializer_list<const char *> portkeys = {"port", "mask", "values"};
constexpr std::initializer_list<const char *> speakerkeys = {"edges", "min", "max"};
constexpr std::initializer_list<const char *> stubkeys = {"at", "set"};
constexpr std::initializer_list<const char *> writekeys = {"from", "to", "stack"};

std::string list(std::initializer_list<const char *> keys)
{
    std::string all;
    for (const char *k : keys)
        all += (all.empty() ? "" : ", ") + std::string(k);
    return all;
}

// The largest cases file read: a thousand tests take some 150 KB, and
// the files a program generates a few times that. An endless one, a pipe
// that never ends, is refused once it is past it.
constexpr std::size_t casesmost = 4 * 1024 * 1024;

// The folder of a path with its '/', or "" for one in the current folder.
std::string folderof(const std::string &path)
{
    // The slash is kept so that beside() can simply put the folder in front of a name:
    // "tests/a.toml" gives "tests/", "/a.toml" gives "/", and "a.toml" gives "".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Whether x stands before y in the file.
bool before(const toml::source_position &x, const toml::source_position &y)
{
    return x.line != y.line ? x.line < y.line : x.column < y.column;
}

// The keys of t and their values in the order the file writes them, which
// toml++, keeping them sorted, knows only by their places.
std::vector<std::pair<const toml::key *, const toml::node *>> aswritten(const toml::table &t)
{
    // The pairs point into t rather than copying from it, so they hold only while the table lives
    // and is not changed.
    std::vector<std::pair<const toml::key *, const toml::node *>> all;
    for (auto &&[k, v] : t)
        all.push_back({&k, &v});
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        return before(a.first->source().begin, b.first->source().begin);
    });
    return all;
}

// Walks the parsed file, keeping the first refusal with its place.
class walker {
  public:
    walker(const char *p, casefile *f) : path(p), file(f), folder(folderof(p)) {}

    bool fail(const toml::node &at, const std::string &why)
    {
        return fail(at.source(), why);
    }
    // It returns false so that a caller can refuse and leave in one statement. Each call
    // overwrites refusal, so the first refusal survives only because every method hands false
    // straight back; code that went on after a failure could replace it with a later one.
    bool fail(const toml::source_region &at, const std::string &why)
    {
        refusal = result::failed(why, path + ":" + std::to_string(at.begin.line) + ":" +
                                          std::to_string(at.begin.column));
        return false;
    }

    // Every key of t is one of keys; the first written that is not is refused.
    bool known(const toml::table &t, std::initializer_list<const char *> keys, const char *whose)
    {
        // Going through aswritten makes the refusal name the unknown key that stands first in the
        // file, not the first in sorted order. The capture is written k = k because a structured
        // binding cannot be captured plainly before C++20.
        for (const auto &[k, v] : aswritten(t))
            if (std::none_of(keys.begin(), keys.end(),
                             [k = k](const char *key) { return k->str() == key; }))
                return fail(k->source(), "unknown key '" + std::string(k->str()) + "' in " + whose +
                                             " (its keys: " + list(keys) + ")");
        return true;
    }

    bool table(const toml::node &n, const char *what, const toml::table **t)
    {
        *t = n.as_table();
        return *t || fail(n, std::string(what) + " is a table, as { key = value }");
    }

    // A string, with no NUL: a file's name, a name of the symbols and the
    // keys end at one, and "calc.sna\0x" would be taken for calc.sna.
    bool text(const toml::node &n, const std::string &what, std::string *s)
    {
        const auto *v = n.as_string();
        if (!v)
            return fail(n, what + " is a string, in quotes");
        if (v->get().find('\0') != std::string::npos)
            return fail(n, what + " holds a NUL (\\u0000), which would cut it short");
        *s = v->get();
        return true;
    }

    // A whole number from 0 to max; to nobound, any TOML holds from 0 on.
    static constexpr unsigned long nobound = ~0ul;
    bool number(const toml::node &n, const char *what, unsigned long max, unsigned long *v)
    {
        const auto *i = n.as_integer();
        // The sign is tested before the cast, because -1 cast to unsigned long long is the largest
        // value there is and would pass when max is nobound. After the comparison the value fits
        // in an unsigned long, so the cast that stores it loses nothing.
        if (!i || i->get() < 0 || static_cast<unsigned long long>(i->get()) > max)
            return fail(n, std::string(what) +
                               (max == nobound
                                    ? " takes a whole number, 0 or more"
                                    : " takes a whole number from 0 to " + std::to_string(max)));
        *v = static_cast<unsigned long>(i->get());
        return true;
    }

    // A number, or a name of the symbols as NAME or NAME+N.
    bool address(const toml::node &n, const char *what, unsigned *addr)
    {
        // Names are looked up in file->symbols at the moment the value is read, so the symbol
        // files must be loaded before any address is; walk() keeps that order. A string takes this
        // path even when it holds digits: only a TOML integer is read as a number.
        if (n.is_string()) {
            std::string name;
            if (!text(n, what, &name))
                return false;
            if (const result r = file->symbols.resolve(name, addr); !r)
                return fail(n, std::string(what) + ": " + r.message());
            return true;
        }
        if (!n.is_integer())
            return fail(n, std::string(what) + " is an address: a number, or a name in quotes");
        unsigned long v;
        if (!number(n, what, 65535, &v))
            return false;
        *addr = static_cast<unsigned>(v);
        return true;
    }

    // Reads a path relative to the cases file's folder.
    std::string beside(const std::string &name) const
    {
        // From "tests/a.toml" the name "calc.sna" becomes "tests/calc.sna", while "/tmp/calc.sna"
        // stays as it is. An empty name stays empty too, since with the folder in front it would
        // name the folder itself.
        return name.empty() || name[0] == '/' ? name : folder + name;
    }

    bool snapshot(const toml::node &n, std::size_t *index)
    {
        std::string name;
        if (!text(n, "snapshot", &name))
            return false;
        const std::string at = beside(name);
        // Snapshots are shared by path, so tests that name the same one get the same index and the
        // file is read once. The paths are compared as text: "a.sna" and "./a.sna" are two
        // entries. An index is handed out, not a pointer, because the vector may move its elements
        // as it grows.
        for (std::size_t i = 0; i < file->snapshots.size(); ++i)
            if (file->snapshots[i].path == at) {
                *index = i;
                return true;
            }
        snapshotimage s;
        s.path = at;
        // The image joins the list only after a successful read, so an index never points at a
        // snapshot that failed to load.
        if (const result r = readsnapshot(at.c_str(), &s.snap); !r)
            return fail(n, "snapshot: " + r.message());
        *index = file->snapshots.size();
        file->snapshots.push_back(s);
        return true;
    }

    bool flag(const toml::node &n, const char *what, bool *v)
    {
        const auto *b = n.as_boolean();
        if (!b)
            return fail(n, std::string(what) + " is true or false");
        *v = b->get();
        return true;
    }

    // A tape, read once however many tests name it.
    bool tape(const toml::node &n, std::size_t *index)
    {
        std::string name;
        if (!text(n, "tape", &name))
            return false;
        const std::string at = beside(name);
        for (std::size_t i = 0; i < file->tapes.size(); ++i)
            if (file->tapes[i].path == at) {
                *index = i;
                return true;
            }
        // The tapefile lives on the heap behind a unique_ptr, so it keeps its address when the
        // vector of tapes grows. That is also why t has to be moved into the vector: a unique_ptr
        // cannot be copied.
        tapeimage t{at, std::make_unique<tapefile>()};
        if (const result r = t.tape->read(at.c_str()); !r)
            return fail(n, "tape: " + r.message());
        *index = file->tapes.size();
        file->tapes.push_back(std::move(t));
        return true;
    }

    // The tape a test loads, its own or the file's, with fast_load as it
    // or the file gives it, played from its snapshot (the node snapshot,
    // or none: from BASIC booted): the load, kept once for every test that
    // shares it, into c. *taped is false when neither names a tape.
    bool loadof(const toml::table &t, const toml::node *snapshotnode, testcase *c, bool *taped)
    {
        // The test's own key wins over the file's, for the tape and for fast_load separately, so a
        // test may take the file's tape and change only its speed.
        const toml::node *named = t.get("tape") ? t.get("tape") : filetape;
        const toml::node *fastnode = t.get("fast_load") ? t.get("fast_load") : filefast;
        *taped = named != nullptr;
        if (!named) {
            // fastnode may be the file's own fast_load, so a file that sets it at the top needs a
            // tape for every one of its tests, and the refusal then points at the file's key.
            if (fastnode)
                return fail(*fastnode, "fast_load is for a tape, and no tape is named");
            return true;
        }
        // The load starts out with nosnapshot, which stands for BASIC booted, and keeps it unless
        // a snapshot node is given.
        tapeload l = {tapeload::nosnapshot, 0, false};
        if (!tape(*named, &l.tape) || (fastnode && !flag(*fastnode, "fast_load", &l.fast)))
            return false;
        if (snapshotnode && !snapshot(*snapshotnode, &l.snapshot))
            return false;
        // Two loads are the same when snapshot, tape and speed all agree. Three tests on one tape
        // from one snapshot, the last with a different fast_load, make two loads: the first two
        // tests share an index and the third gets its own. Where the load ends is not compared,
        // since one load table serves the whole file.
        for (std::size_t i = 0; i < file->loads.size(); ++i) {
            const tapeload &k = file->loads[i];
            if (k.snapshot == l.snapshot && k.tape == l.tape && k.fast == l.fast) {
                c->load = i;
                return true;
            }
        }
        c->load = file->loads.size();
        file->loads.push_back(l);
        return true;
    }

    // load = { until = ADDRESS } or { until_tape_end = true }, with frames.
    bool loading(const toml::node &n)
    {
        const toml::table *t;
        if (!table(n, "load", &t) || !known(*t, loadkeys, "load"))
            return false;
        const toml::node *until = t->get("until"), *end = t->get("until_tape_end");
        bool tapeend = false;
        if (end && !flag(*end, "until_tape_end", &tapeend))
            return false;
        // until_tape_end = false beside until is harmless and passes, but alone it would leave the
        // load with no end, which the next check refuses. A value of true stores nothing:
        // file->load.until just stays as it was. A table with frames alone passes too and changes
        // only the bound.
        if (until && tapeend)
            return fail(*end, "until_tape_end is a second end, after until: a load ends at one");
        if (end && !tapeend && !until)
            return fail(*end, "a load ends somewhere: at until, or until_tape_end = true");
        unsigned addr;
        if (until) {
            if (!address(*until, "until", &addr))
                return false;
            file->load.until = addr;
        }
        if (const toml::node *v = t->get("frames")) {
            if (!number(*v, "frames", mostframes, &file->load.frames))
                return false;
            if (file->load.frames == 0)
                return fail(*v, "frames of a load is the bound of its run, which takes 1 to " +
                                    std::to_string(mostframes));
            file->load.framesgiven = true;
        }
        return true;
    }

    // symbols or listing: a file's name, or a list of them, each read.
    template <class Read> bool files(const toml::node &n, const char *what, Read read)
    {
        // A single name is handled as a list of one. The files are read in the order given, and
        // the first that fails ends it; an empty list reads nothing and passes.
        std::vector<const toml::node *> names;
        if (const auto *a = n.as_array())
            for (const toml::node &e : *a)
                names.push_back(&e);
        else
            names.push_back(&n);
        for (const toml::node *e : names) {
            std::string name;
            if (!text(*e, what, &name))
                return false;
            if (const result r = read(beside(name)); !r)
                return fail(*e, std::string(what) + ": " + r.message());
        }
        return true;
    }

    bool bytes(const toml::node &n, const char *what, std::vector<unsigned char> *out)
    {
        // An empty list is refused here, so a poke or peek that gets through covers at least one
        // byte.
        const auto *a = n.as_array();
        if (!a || a->empty())
            return fail(n, std::string(what) + " is a list of bytes, as [1, 2, 0xFF]");
        for (const toml::node &e : *a) {
            unsigned long b = 0;
            if (!number(e, what, 255, &b))
                return false;
            out->push_back(static_cast<unsigned char>(b));
        }
        return true;
    }

    // poke or peek: a list of { at = ADDRESS, bytes = [...] }.
    template <class Bytes>
    bool bytelist(const toml::node &n, const char *what, unsigned lowest, std::vector<Bytes> *out)
    {
        const auto *a = n.as_array();
        if (!a)
            return fail(n, std::string(what) + " is a list, as [{ at = ..., bytes = [...] }]");
        for (const toml::node &e : *a) {
            const toml::table *t;
            if (!table(e, what, &t) || !known(*t, bytekeys, what))
                return false;
            const toml::node *at = t->get("at"), *b = t->get("bytes");
            if (!at || !b)
                return fail(e, std::string(what) + " needs both at and bytes");
            Bytes x;
            if (!address(*at, what, &x.addr) || !bytes(*b, what, &x.bytes))
                return false;
            // lowest is the start of RAM for poke and 0 for peek. An unsigned address is never
            // below 0, so a peek may look at the ROM and this message is only ever given for a
            // poke.
            if (x.addr < lowest)
                return fail(*at, std::string(what) + " writes RAM, 16384 to 65535: the ROM cannot "
                                                     "be written");
            // The sum is one past the last byte touched, so it may equal memlen: one byte at 65535
            // gives 65536 and passes, two bytes give 65537 and are refused. Nothing wraps round to
            // address 0.
            if (x.addr + x.bytes.size() > static_cast<std::size_t>(memlen))
                return fail(*b, std::string(what) + " runs past 65535, the top of memory");
            out->push_back(x);
        }
        return true;
    }

    // set or expect: { REGISTER = VALUE, ... }, in the order written, each
    // value's node in *values.
    bool registers(const toml::node &n, const char *what, std::vector<regset> *out,
                   std::vector<const toml::node *> *values)
    {
        const toml::table *t;
        if (!table(n, what, &t))
            return false;
        // out and values grow together, so values[i] is the node that out[i] came from; callers
        // use that to place a later refusal and to order the checks. Both are appended to only
        // once the register and its value have been accepted.
        for (const auto &[k, v] : aswritten(*t)) {
            regset r;
            r.name = std::string(k->str());
            unsigned value;
            // The value is read as an address, so a register can be given a name of the symbols as
            // well as a number. That allows anything up to 65535; readreg then gets it as decimal
            // text and judges it for the register named.
            if (!address(*v, (std::string(what) + " " + r.name).c_str(), &value))
                return false;
            if (const result set = readreg(r.name, std::to_string(value).c_str(), &r.v); !set)
                return fail(k->source(), std::string(what) + ": " + set.message());
            out->push_back(r);
            values->push_back(v);
        }
        return true;
    }

    // stub: a list of { at = ADDRESS, set = { REGISTER = VALUE, ... } },
    // set optional, one stub an address. A stub returns by the stack as it
    // finds it, to where the stack says: it sets no SP or PC.
    bool stubs(const toml::node &n, std::vector<stub> *out)
    {
        const auto *a = n.as_array();
        if (!a)
            return fail(n, "stub is a list, as [{ at = \"wait_key\", set = { A = 13 } }]");
        for (const toml::node &e : *a) {
            const toml::table *t;
            if (!table(e, "stub", &t) || !known(*t, stubkeys, "a stub"))
                return false;
            const toml::node *at = t->get("at"), *set = t->get("set");
            if (!at)
                return fail(e, "a stub needs at, the routine's address");
            stub s;
            if (!address(*at, "stub", &s.at))
                return false;
            // The addresses are compared after names are resolved, so a stub given by name and
            // another given by number at the same place count as two at one address.
            for (const stub &other : *out)
                if (other.at == s.at)
                    return fail(*at, "a second stub at " + hex(s.at, 4));
            std::vector<const toml::node *> values;
            if (set && !registers(*set, "stub set", &s.set, &values))
                return false;
            for (std::size_t i = 0; i < s.set.size(); ++i) {
                // The register is compared by the name regname gives for it, not by the key as
                // typed, so the spelling in the file does not matter. values[i] belongs to
                // s.set[i], which puts the refusal on the offending value.
                const std::string reg = regname(s.set[i].v.reg);
                if (reg == "SP" || reg == "PC")
                    return fail(*values[i], "stub set: a stub returns as RET does, by the stack "
                                            "it finds: it sets neither SP nor PC");
            }
            out->push_back(s);
        }
        return true;
    }

    // calls: { ADDRESS = TIMES, ... }, in the order written, each address a
    // number (decimal, or 0x and hex digits) or a name of the symbols, each
    // value's node in *values.
    bool calls(const toml::node &n, std::vector<callcount> *out,
               std::vector<const toml::node *> *values)
    {
        const toml::table *t;
        if (!table(n, "calls", &t))
            return false;
        for (const auto &[k, v] : aswritten(*t)) {
            callcount c;
            c.name = std::string(k->str());
            // TOML keys are text even when they look like numbers, so the first character decides:
            // 32768 and 0x8000 begin with a digit and are parsed by readnumber, anything else goes
            // to the symbols. An empty key counts as a name, which also keeps c.name[0] from being
            // tested on it.
            c.named = c.name.empty() || c.name[0] < '0' || c.name[0] > '9';
            unsigned long given = 0;
            if (!c.named) {
                if (!readnumber(c.name.c_str(), &given) || given > 65535)
                    return fail(k->source(), "calls: " + c.name +
                                                 " is an address, a number from 0 to 65535 or "
                                                 "a name");
                c.at = static_cast<unsigned>(given);
            } else if (const result r = file->symbols.resolve(c.name, &c.at); !r) {
                return fail(k->source(), "calls: " + r.message());
            }
            // Comparing addresses, not spellings, catches keys that TOML takes for different ones:
            // 32768 and 0x8000, or two symbols with the same value. Without this the same routine
            // could be given two different counts.
            for (const callcount &other : *out)
                if (other.at == c.at)
                    return fail(k->source(), "calls: " + c.name + " is " + hex(c.at, 4) +
                                                 ", which " + other.name + " names already");
            if (!number(*v, ("calls " + c.name).c_str(), ~0ul, &c.times))
                return false;
            out->push_back(c);
            values->push_back(v);
        }
        return true;
    }

    // writes: a list of { from = ADDRESS, to = ADDRESS }, the first and last
    // bytes in RAM (from alone: one byte), and of { stack = true }.
    bool writes(const toml::node &n, writable *w)
    {
        const auto *a = n.as_array();
        if (!a)
            return fail(n, "writes is a list, as [{ from = \"buffer\", to = \"buffer+7\" }, "
                           "{ stack = true }]");
        // This is set before the entries are looked at, so writes = [] still confines the test,
        // with no range of its own.
        w->confined = true;
        for (const toml::node &e : *a) {
            const toml::table *t;
            if (!table(e, "writes", &t) || !known(*t, writekeys, "writes"))
                return false;
            const toml::node *from = t->get("from"), *to = t->get("to"), *stack = t->get("stack");
            // With stack, neither from nor to may stand in the entry; without it, from is
            // required. An entry with to alone is therefore refused as well.
            if (stack ? from || to : !from)
                return fail(e, "an entry of writes is { from = ..., to = ... }, or { from = ... } "
                               "for one byte, or { stack = true }");
            if (stack) {
                const auto *b = stack->as_boolean();
                if (!b)
                    return fail(*stack, "stack is true or false");
                // The entries are joined by "or": a later { stack = false } does not take back an
                // earlier { stack = true }.
                w->stack = w->stack || b->get();
                continue;
            }
            unsigned first, last;
            if (!address(*from, "writes from", &first))
                return false;
            // Starting last at first makes from alone a range of one byte. It also means last can
            // be below first only when to was given, so the refusal further down may use *to
            // without a test. Since last is never below first, checking first against the ROM is
            // enough for both ends.
            last = first;
            if (to && !address(*to, "writes to", &last))
                return false;
            if (first < romlen)
                return fail(*from, "writes names RAM, 16384 to 65535: the ROM cannot be written");
            if (last < first)
                return fail(*to, "writes to is below its from, " + hex(first, 4));
            w->ranges.push_back({first, last});
        }
        return true;
    }

    // A call pushes its return address below the SP it starts with: the
    // last that set writes, if it writes one (a snapshot's SP, which an
    // emulator runs, always takes it).
    bool returnpushable(const testcase &c, const std::vector<const toml::node *> &values)
    {
        // The search runs from the end and stops at the first SP it meets, since only the last one
        // written counts. The test i-- > 0 compares before it decrements, so the unsigned index
        // stops after element 0 and an empty set is skipped. With no SP in set there is nothing to
        // judge, and the call passes.
        for (std::size_t i = c.set.size(); i-- > 0;) {
            if (std::strcmp(regname(c.set[i].v.reg), "SP") != 0)
                continue;
            const result r = callable(c.set[i].v.value);
            return r || fail(*values[i], "call: " + r.message());
        }
        return true;
    }

    bool input(const toml::node &n, std::vector<keystep> *keys)
    {
        const auto *a = n.as_array();
        if (!a)
            return fail(
                n, "input is a list, as [{ wait = 5 }, { keys = \"a\" }, { type = \"RUN\\n\" }]");
        for (const toml::node &e : *a) {
            const toml::table *t;
            if (!table(e, "input", &t) || !known(*t, inputkeys, "an input"))
                return false;
            // With exactly one key in the table, *t->begin() is that key and nothing in the entry
            // is left unread. An empty table is refused here too, before begin() is used.
            if (t->size() != 1)
                return fail(e, "an input is one of wait, keys or type");
            const auto first = *t->begin();
            const toml::key &k = first.first;
            const toml::node &v = first.second;
            std::string s;
            if (k.str() == "wait") {
                unsigned long frames;
                if (!number(v, "wait", mostframes, &frames))
                    return false;
                // A wait is stored as a step with no keys that lasts the given number of frames.
                // It goes into the same list that readkeys and typetext append to, so waits and
                // key presses play in the order of the entries.
                keys->push_back({{}, frames});
            } else if (!text(v, std::string(k.str()), &s)) {
                // Each branch of this chain either refuses or appends its steps. text() fills s
                // first; then, as known() has left only keys and type, anything that is not keys
                // is typed as text.
                return false;
            } else if (const result r = k.str() == "keys" ? readkeys(s.c_str(), keys)
                                                          : typetext(s.c_str(), keys);
                       !r) {
                return fail(v, std::string(k.str()) + ": " + r.message());
            }
        }
        return true;
    }

    bool budgeted(const toml::node &n, budget *b)
    {
        const toml::table *t;
        if (!table(n, "tstates", &t) || !known(*t, budgetkeys, "tstates"))
            return false;
        if (t->size() != 1)
            return fail(n, "tstates is one of { max = N } or { exact = N }");
        const auto first = *t->begin();
        const toml::key &k = first.first;
        const toml::node &v = first.second;
        // known() lets through only max and exact, and the table holds one key, so whatever is not
        // max is exact. A third kind of budget would need this choice changed along with
        // budgetkeys.
        b->kind = k.str() == "max" ? budget::max : budget::exact;
        return number(v, "tstates", nobound, &b->tstates);
    }

    // out or in: a list of { port = PORT, values = [...] }, with a mask
    // where other bits of the address decide. An out may expect no value
    // written; an in gives one at least.
    bool ports(const toml::node &n, const char *what, std::vector<portvalues> *out)
    {
        const bool in = std::string(what) == "in";
        const auto *a = n.as_array();
        if (!a || a->empty())
            return fail(n, std::string(what) + " is a list of ports, one at least, as [{ port = " +
                               (in ? "0x1F, values = [0, 16]" : "0xFE, values = [2, 7]") + " }]");
        for (const toml::node &e : *a) {
            const toml::table *t;
            if (!table(e, what, &t) || !known(*t, portkeys, what))
                return false;
            const toml::node *port = t->get("port"), *mask = t->get("mask"),
                             *values = t->get("values");
            if (!port || !values)
                return fail(e, std::string(what) + " needs both port and values");
            portvalues p;
            if (!address(*port, "port", &p.at.port))
                return false;
            // A port written in one byte is matched on the low byte of the address alone, a larger
            // one on all sixteen bits: 0xFE gets the mask 0xff, 0x7FFE gets 0xffff. A mask in the
            // file replaces this default, even a mask of 0, because the test below asks whether
            // the key is there and not what it holds.
            p.at.mask = p.at.port > 0xff ? 0xffff : 0xff;
            unsigned long m = 0;
            if (mask && !number(*mask, "mask", 0xffff, &m))
                return false;
            if (mask)
                p.at.mask = static_cast<unsigned>(m);
            const auto *v = values->as_array();
            if (!v || (in && v->empty()))
                return fail(*values, in ? "values is a list of the bytes the port reads, one at "
                                          "least, as [0, 16]"
                                        : "values is a list of the bytes written, as [2, 7], "
                                          "or [] for none");
            for (const toml::node &b : *v) {
                unsigned long byte = 0;
                if (!number(b, "values", 255, &byte))
                    return false;
                p.values.push_back(static_cast<unsigned char>(byte));
            }
            out->push_back(p);
        }
        return true;
    }

    // keep: a list of registers, each named once.
    bool kept(const toml::node &n, std::vector<regset> *out)
    {
        const auto *a = n.as_array();
        if (!a || a->empty())
            return fail(n, "keep is a list of registers, each a name in quotes");
        for (const toml::node &e : *a) {
            regset r;
            if (!text(e, "keep", &r.name))
                return false;
            if (const result named = findreg(r.name, &r.v.reg); !named)
                return fail(e, "keep: " + named.message());
            // Repeats are found by the register findreg returned, not by the text. Just the name
            // and v.reg are filled in for a kept register, as the file gives no value for it.
            for (const regset &k : *out)
                if (k.v.reg == r.v.reg)
                    return fail(e, "keep names " + std::string(regname(r.v.reg)) + " twice");
            out->push_back(r);
        }
        return true;
    }

    // speaker: { edges = N }, or { min = N, max = N } or one of them.
    bool speaker(const toml::node &n, speakerrange *r)
    {
        const toml::table *t;
        if (!table(n, "speaker", &t) || !known(*t, speakerkeys, "speaker"))
            return false;
        const toml::node *edges = t->get("edges"), *min = t->get("min"), *max = t->get("max");
        // edges must stand alone, while min and max may come together or singly. An empty table
        // would ask for nothing and is refused.
        if (t->empty() || (edges && t->size() != 1))
            return fail(n, "speaker is one of { edges = N } or { min = N, max = N }, or one of "
                           "min and max");
        if (edges) {
            if (!number(*edges, "edges", ~0ul, &r->min))
                return false;
            // An exact count is kept as a range with equal ends: edges = 4 becomes 4 to 4. Code
            // that uses the range needs no separate case for it.
            r->max = r->min;
        }
        if ((min && !number(*min, "min", ~0ul, &r->min)) ||
            (max && !number(*max, "max", ~0ul, &r->max)))
            return false;
        // An end that is not given keeps the value speakerrange starts with. Reaching *min relies
        // on that starting min being no larger than a max given alone; if the default were raised,
        // min could be null here.
        if (r->min > r->max)
            return fail(*min, "speaker's min is more than its max");
        return true;
    }

    bool rows(const toml::node &n, std::vector<std::string> *out)
    {
        std::vector<const toml::node *> all;
        if (const auto *a = n.as_array())
            for (const toml::node &e : *a)
                all.push_back(&e);
        else
            all.push_back(&n);
        // Only an empty list gets here with no rows; an empty string counts as one blank row.
        if (all.empty())
            return fail(n, "text is a row of the screen, or a list of rows");
        for (const toml::node *e : all) {
            std::string row;
            if (!text(*e, "text", &row))
                return false;
            if (row.find('\n') != std::string::npos)
                return fail(*e, "a row of text holds no line end: give the rows as a list");
            // Spaces at the end of a row are dropped, so "OK  " becomes "OK": its last other
            // character is at 1 and the erase begins at 2. For a row of nothing but spaces the
            // search gives npos, and npos + 1 wraps to 0, which empties the row.
            row.erase(row.find_last_not_of(' ') + 1);
            out->push_back(row);
        }
        return true;
    }

    bool picture(const toml::node &n, std::size_t *index)
    {
        std::string name;
        if (!text(n, "png", &name))
            return false;
        const std::string at = beside(name);
        // As with snapshots, a picture named by several tests is read once and shared by its
        // index, and is added only after it has been read.
        for (std::size_t i = 0; i < file->pictures.size(); ++i)
            if (file->pictures[i].path == at) {
                *index = i;
                return true;
            }
        expectedpicture p;
        p.path = at;
        if (const result r = readpicture(at.c_str(), p.rgb.data()); !r)
            return fail(n, "png: " + r.message());
        *index = file->pictures.size();
        file->pictures.push_back(p);
        return true;
    }

    // A test stops at one of call, until and until_halt = true: the second
    // in the file is refused.
    bool onestop(const toml::table &t)
    {
        std::vector<std::pair<const toml::node *, const char *>> given;
        // until_halt = false is left out, since it asks for no stop. The condition skips only a
        // boolean that is false; any other value counts as a stop.
        for (const char *key : {"call", "until", "until_halt"})
            if (const toml::node *v = t.get(key); v && !(v->is_boolean() && !v->value_or(true)))
                given.push_back({v, key});
        if (given.size() < 2)
            return true;
        std::sort(given.begin(), given.end(), [](const auto &a, const auto &b) {
            return before(a.first->source().begin, b.first->source().begin);
        });
        return fail(*given[1].first, std::string(given[1].second) + " is a second stop, after " +
                                         given[0].second +
                                         ": a test stops at one of call, until and until_halt");
    }

    bool test(const toml::node &n, const toml::node *snapshotkey)
    {
        const toml::table *t;
        if (!table(n, "a test", &t) || !known(*t, testkeys, "a test"))
            return false;
        // The test is built in this local and joins file->tests only at the very end, so a refused
        // test leaves no half-filled entry. Snapshots, tapes, loads and pictures it named may
        // already have been added to the file's lists by then.
        testcase c;
        c.at = path + ":" + std::to_string(n.source().begin.line);
        const toml::node *name = t->get("name");
        if (!name)
            return fail(n, "a test needs a name");
        if (!text(*name, "name", &c.name))
            return false;
        if (c.name.empty())
            return fail(*name, "name is empty: a test needs a name");
        const toml::node *own = t->get("snapshot");
        // The test's own snapshot replaces the file's. The same node serves both cases: with a
        // tape it is where the load starts, without one it is where the test starts.
        const toml::node *snapshotnode = own ? own : snapshotkey;
        bool taped = false;
        if (!loadof(*t, snapshotnode, &c, &taped))
            return false;
        if (!taped && !snapshotnode)
            return fail(n, "test '" + c.name + "' has no snapshot, and the file names none");
        // For a taped test loadof has already put the snapshot into the load, so c.snapshot is
        // left alone and c.load is what counts.
        if (!taped && !snapshot(*snapshotnode, &c.snapshot))
            return false;
        if (const toml::node *v = t->get("poke");
            v && !bytelist(*v, "poke", static_cast<unsigned>(imgaddr), &c.pokes))
            return false;
        // set is read before call because returnpushable looks through c.set for an SP. If call
        // were read first, a stack that cannot take the return address would go unnoticed.
        std::vector<const toml::node *> setvalues;
        if (const toml::node *v = t->get("set"); v && !registers(*v, "set", &c.set, &setvalues))
            return false;
        unsigned addr;
        if (const toml::node *v = t->get("call")) {
            if (!address(*v, "call", &addr))
                return false;
            c.call = addr;
            if (!returnpushable(c, setvalues))
                return false;
        }
        if (const toml::node *v = t->get("until")) {
            if (!address(*v, "until", &addr))
                return false;
            c.until.push_back(addr);
        }
        if (const toml::node *v = t->get("until_halt")) {
            const auto *b = v->as_boolean();
            if (!b)
                return fail(*v, "until_halt is true or false");
            c.untilhalt = b->get();
        }
        if (!onestop(*t))
            return false;
        // The default depends on whether the test has a stop, so it can be chosen only after call,
        // until and until_halt are read. With a stop, frames is a bound and 0 is refused; without
        // one it is the length of the run, and 0 is accepted.
        c.frames = c.stops() ? defaultbound : defaultframes;
        if (const toml::node *v = t->get("frames")) {
            if (!number(*v, "frames", mostframes, &c.frames))
                return false;
            if (c.stops() && c.frames == 0)
                return fail(*v, "frames with a stop is the bound of its run, which takes 1 to " +
                                    std::to_string(mostframes));
        }
        if (const toml::node *v = t->get("input"); v && !input(*v, &c.keys))
            return false;
        if (const toml::node *v = t->get("stub"); v && !stubs(*v, &c.stubs))
            return false;
        if (const toml::node *v = t->get("writes"); v && !writes(*v, &c.writes))
            return false;
        // The checks, each where it stands, then put in the order written.
        std::vector<std::pair<const toml::node *, check>> checks;
        std::vector<const toml::node *> expected;
        if (const toml::node *v = t->get("expect");
            v && !registers(*v, "expect", &c.expect, &expected))
            return false;
        for (std::size_t i = 0; i < expected.size(); ++i)
            checks.push_back({expected[i], {check::reg, i}});
        if (const toml::node *v = t->get("peek")) {
            if (!bytelist(*v, "peek", 0, &c.peeks))
                return false;
            // bytelist has accepted the node, so it is an array, and each of its entries gave one
            // element of c.peeks. That makes get(i) the entry that peek i came from. The loops for
            // out, in and keep rest on the same match.
            for (std::size_t i = 0; i < c.peeks.size(); ++i)
                checks.push_back({v->as_array()->get(i), {check::peek, i}});
        }
        if (const toml::node *v = t->get("tstates")) {
            if (!budgeted(*v, &c.tstates))
                return false;
            checks.push_back({v, {check::tstates}});
        }
        if (const toml::node *v = t->get("text")) {
            if (!rows(*v, &c.text))
                return false;
            checks.push_back({v, {check::text}});
        }
        if (const toml::node *v = t->get("png")) {
            if (!picture(*v, &c.picture))
                return false;
            checks.push_back({v, {check::png}});
        }
        if (const toml::node *v = t->get("out")) {
            if (!ports(*v, "out", &c.outs))
                return false;
            for (std::size_t i = 0; i < c.outs.size(); ++i)
                checks.push_back({v->as_array()->get(i), {check::out, i}});
        }
        if (const toml::node *v = t->get("in")) {
            if (!ports(*v, "in", &c.ins))
                return false;
            for (std::size_t i = 0; i < c.ins.size(); ++i)
                checks.push_back({v->as_array()->get(i), {check::in, i}});
        }
        if (const toml::node *v = t->get("keep")) {
            if (!kept(*v, &c.keep))
                return false;
            for (std::size_t i = 0; i < c.keep.size(); ++i)
                checks.push_back({v->as_array()->get(i), {check::keep, i}});
        }
        if (const toml::node *v = t->get("border")) {
            unsigned long colour = 0;
            if (!number(*v, "border", 7, &colour))
                return false;
            c.border = static_cast<unsigned>(colour);
            checks.push_back({v, {check::border}});
        }
        if (const toml::node *v = t->get("speaker")) {
            if (!speaker(*v, &c.speaker))
                return false;
            checks.push_back({v, {check::speaker}});
        }
        std::vector<const toml::node *> counted;
        if (const toml::node *v = t->get("calls"); v && !calls(*v, &c.calls, &counted))
            return false;
        // The place used is that of the count, not of the address key, so each entry of calls
        // takes its own turn among the checks.
        for (std::size_t i = 0; i < counted.size(); ++i)
            checks.push_back({counted[i], {check::calls, i}});
        std::stable_sort(checks.begin(), checks.end(), [](const auto &a, const auto &b) {
            return before(a.first->source().begin, b.first->source().begin);
        });
        for (const auto &x : checks)
            c.checks.push_back(x.second);
        file->tests.push_back(c);
        return true;
    }

    bool walk(const toml::table &doc)
    {
        if (!known(doc, filekeys, "the file"))
            return false;
        // Symbols come first because every address read after this, in load and in the tests, may
        // be a name. Reading them later would refuse names that the file itself brings.
        if (const toml::node *s = doc.get("symbols");
            s && !files(*s, "symbols", [this](const std::string &name) {
                return file->symbols.read(name.c_str());
            }))
            return false;
        if (const toml::node *s = doc.get("listing");
            s && !files(*s, "listing", [this](const std::string &name) {
                return file->listed.read(name.c_str());
            }))
            return false;
        // The file's snapshot is only noted here and is read when a test first needs it. If every
        // test names its own, it is never opened, and a wrong name in it goes unreported.
        const toml::node *snapshotkey = doc.get("snapshot");
        // These two must be set before the tests are read, since loadof falls back on them.
        filetape = doc.get("tape");
        filefast = doc.get("fast_load");
        const toml::node *load = doc.get("load");
        if (load && !loading(*load))
            return false;
        const toml::node *tests = doc.get("test");
        const toml::array *all = tests ? tests->as_array() : nullptr;
        if (tests && !all)
            return fail(*tests, "test is a list of tests, each [[test]]");
        // A missing test key and an empty list are both refused. The message points at the list
        // when there is one and otherwise at the whole document.
        if (!all || all->empty())
            return fail(all ? all->source() : doc.source(),
                        "no test: each test is a [[test]] table");
        for (const toml::node &t : *all)
            if (!test(t, snapshotkey))
                return false;
        // This has to wait until the tests are read, because file->loads is filled by loadof as
        // they are. A load table that no test uses is refused rather than ignored.
        if (load && file->loads.empty())
            return fail(*load, "load is for a tape, and no test loads one");
        return true;
    }

    std::string path;
    casefile *file;
    std::string folder;
    // Both point into the parsed document, or are null when the file has no such key, so the
    // document must outlive the walker.
    const toml::node *filetape = nullptr, *filefast = nullptr; // the file's tape and fast_load
    result refusal; // the first, naming its place "file:line:column"
};

} // namespace

result readcasefile(const char *path, const symboltable &given, const listings &givenlistings,
                    casefile *f)
{
    f->path = path;
    // The caller's symbols and listings go in first, and the file's own are then read into the
    // same objects. On failure *f may be left partly filled, so it is of use only when the result
    // is a success.
    f->symbols = given;
    f->listed = givenlistings;
    std::string text;
    if (const result r = readupto(path, casesmost, &text, "cases file"); !r)
        return r;
    // toml++ as Debian builds it tells a parse error by an exception: it is
    // caught here, where it is thrown, and told as every refusal is; and so
    // is any other that toml++ or the library beneath it throws, memory run
    // out among them. Nothing else on the command's path throws.
    toml::table doc;
    try {
        // doc is declared outside the try so that it is still there to be walked afterwards; its
        // nodes are what the walker points to.
        doc = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error &e) {
        return result::failed(std::string(e.description()),
                              std::string(path) + ":" + std::to_string(e.source().begin.line) +
                                  ":" + std::to_string(e.source().begin.column));
    } catch (const std::bad_alloc &) {
        return result::failed("there is not enough memory to read it", path);
    } catch (const std::exception &e) {
        // The general handler stands last because parse_error and bad_alloc both derive from
        // std::exception. Placed first it would take them as well, and a syntax error would lose
        // its line and column.
        return result::failed(std::string("toml++ cannot read it: ") + e.what(), path);
    }
    walker w(path, f);
    if (!w.walk(doc))
        return w.refusal;
    return {};
}
