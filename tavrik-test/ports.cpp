// Each access matched against the ports a test names, the ins' values given in turn, and judged.
#include "ports.h"

namespace {

constexpr unsigned uladecodes = 0x01; // the bit the ULA decodes: its port is every even one
constexpr unsigned earbit = 0x10;     // the bit of a write to it that drives the speaker

// "0x07 (7) at T-state 123 by 0x8005 (beep+5)"
std::string accesstext(const symboltable &names, const portaccess &a)
{
    return bytetext(a.value) + " at T-state " + std::to_string(a.tstate) + " by " +
           addrtext(names, a.pc);
}

std::vector<std::string> values(const std::vector<unsigned char> &v)
{
    std::vector<std::string> all;
    for (const unsigned char b : v)
        all.push_back(bytetext(b));
    return all;
}

} // namespace

// The first two forms leave the mask out because the port's width tells it: two digits mean 0xFF,
// four mean 0xFFFF. Any other pair shows both, in four digits if either is above 0xFF.
std::string porttext(const portmatch &m)
{
    if (m.mask == 0xff && m.port <= 0xff)
        return "port " + hex(m.port, 2);
    if (m.mask == 0xffff)
        return "port " + hex(m.port, 4);
    const int digits = m.port <= 0xff && m.mask <= 0xff ? 2 : 4;
    return "port " + hex(m.port, digits) + ", mask " + hex(m.mask, digits);
}

void checkout(const symboltable &names, const portvalues &o, const portwatch &watch, std::size_t i,
              std::vector<failure> *failed)
{
    const std::vector<portaccess> &w = watch.written[i];
    const unsigned long long n = watch.writes[i];
    const std::vector<unsigned char> &want = o.values;
    std::size_t at = 0;
    // at ends as the count of leading values that agree, and so as the index of the first that
    // differs, is too many or is missing.
    while (at < w.size() && at < want.size() && w[at].value == want[at])
        ++at;
    // n counts every write, kept or not, so extra writes fail the check even when all the expected
    // values came first.
    if (at == want.size() && n == want.size())
        return;
    const std::string port = porttext(o.at);
    std::string message;
    // Expecting 1, 2: writes 1, 3 stop at index 1 with both lists going on, a wrong value; writes
    // 1, 2, 3 stop at 2 with only w going on, one too many; a lone write of 1 stops at 1 with only
    // want going on, one missing. As w keeps writes beyond those expected, the first extra is
    // there to name.
    if (at < w.size() && at < want.size())
        message = "the " + ordinal(at + 1) + " value written to " + port + ", at T-state " +
                  std::to_string(w[at].tstate) + " by the OUT at " + addrtext(names, w[at].pc) +
                  ", is " + bytetext(w[at].value) + ", expected " + bytetext(want[at]);
    else if (at < w.size())
        message = port + " was written " + counted(n, "value") + ", " +
                  (want.empty() ? std::string("none") : std::to_string(want.size())) +
                  " expected: the " + ordinal(at + 1) + ", " + accesstext(names, w[at]);
    else
        message = port + " was written " + counted(n, "value") + ", " +
                  std::to_string(want.size()) + " expected: the " + ordinal(at + 1) + ", " +
                  bytetext(want[at]) + ", was never written";
    std::vector<std::string> found;
    for (const portaccess &a : w)
        found.push_back(accesstext(names, a));
    // With 2 values expected 18 writes are kept, so 20 writes end the list with "and 2 more".
    if (n > w.size())
        found.push_back("and " + std::to_string(n - w.size()) + " more");
    failed->push_back({"out " + port, message, values(want), found, true});
}

void checkin(const symboltable &names, const portvalues &n, const portwatch &watch, std::size_t i,
             std::vector<failure> *failed)
{
    const std::vector<portaccess> &r = watch.read[i];
    // portwatch::in records no read once the values are used up, so a difference can only mean too
    // few reads, and n.values[r.size()] below is the first value not taken.
    if (r.size() == n.values.size())
        return;
    const std::string port = porttext(n.at);
    std::vector<std::string> found;
    for (const portaccess &a : r)
        found.push_back(accesstext(names, a));
    const std::string given = counted(n.values.size(), "value") + " given";
    failed->push_back({"in " + port,
                       r.empty() ? port + " was never read, " + given
                                 : port + " was read " + counted(r.size(), "time") + ", " + given +
                                       ": the " + ordinal(r.size() + 1) + ", " +
                                       bytetext(n.values[r.size()]) + ", was never read",
                       values(n.values), found, true});
}

void portwatch::begin(const std::vector<portvalues> &o, const std::vector<portvalues> &i,
                      unsigned long long from, unsigned ula)
{
    // Only the addresses are kept, so both vectors must outlive the run and stay unchanged while
    // it goes.
    outs = &o;
    ins = &i;
    start = from;
    // Starting from the bit as it stands keeps a first write that leaves the speaker alone from
    // counting as a change.
    ear = ula & earbit;
    edges = 0;
    // One entry for each out or in, at the same index, which checkout and checkin rely on; assign
    // also clears what an earlier run left.
    written.assign(o.size(), {});
    writes.assign(o.size(), 0);
    read.assign(i.size(), {});
}

void portwatch::out(unsigned port, unsigned value, unsigned pc, unsigned long long clock)
{
    if ((port & uladecodes) == 0) {
        const unsigned to = value & earbit;
        // Only a change counts: with ear at 0x10, writes of 0x00, 0x00 and 0x10 add 1, 0 and 1.
        edges += to != ear;
        ear = to;
    }
    // No break on a match: a write belongs to every out whose port it matches, so a write to 0xFE
    // is noted both for port 0xFE and for a mask of 0x01.
    for (std::size_t i = 0; i < outs->size(); ++i) {
        const portvalues &o = (*outs)[i];
        if (!o.at.matches(port))
            continue;
        // The count goes up before the limit is tested, so it stays true after the list stops
        // growing and a loop of writes cannot fill the memory.
        if (++writes[i] <= o.values.size() + keptpast)
            written[i].push_back({static_cast<unsigned char>(value), pc, clock - start});
    }
}

unsigned portwatch::in(unsigned port, unsigned value, unsigned pc, unsigned long long clock)
{
    for (std::size_t i = 0; i < ins->size(); ++i) {
        const portvalues &n = (*ins)[i];
        // An in whose values are used up is passed over, so a later one for the same port takes
        // its turn: with values 1 and then 2, 3, four reads give 1, 2, 3 and the port's own value.
        if (!n.at.matches(port) || read[i].size() == n.values.size())
            continue;
        // The number of reads answered so far is also the index of the next value, so the push
        // below is what moves the in on.
        const unsigned char given = n.values[read[i].size()];
        read[i].push_back({given, pc, clock - start});
        return given;
    }
    return value;
}
