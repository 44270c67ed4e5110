// The 48K Spectrum that runs code, on z80ex: its memory, its ULA and its frame interrupt.
#ifndef TAVRIK_SPECTRUM_H
#define TAVRIK_SPECTRUM_H

#include <z80ex.h>

#include <cstddef>

#include "cycles.h"
#include "observer.h"
#include "screen.h"

// The machine as a 48K Spectrum's code sees it:
//   - 64 KiB of memory: the ROM at 0..16383, which writes do not change,
//     and the RAM at 16384..65535; what listens to it (writelistener) sees
//     each write, a test's guard of the RAM a routine may write;
//   - the ULA on every even port: writes set the border colour (bits 0-2),
//     MIC (bit 3) and the speaker (EAR, bit 4); reads give the keyboard's
//     half-rows that the address's high byte selects (bits 0-4, 0 for a
//     key down), 1 in bits 5 and 7, and in bit 6 the EAR input: the last
//     write's EAR bit as the board feeds it back (boardissue), 1 before any
//     write, which a tape that plays turns over with its level;
//   - no device on the odd ports: a read gives what the data bus holds, the
//     byte the ULA is fetching for the picture at that T-state (ula.h), 0xff
//     when it fetches none, as in the border;
//   - what listens to the ports (portlistener) sees each access, and may
//     give a read another value, as a device would: a tape playing into the
//     EAR input, a test's values for a port;
//   - the frame interrupt: every 69888 T-states the ULA holds INT for 32,
//     a level the Z80 looks at between instructions, as Fuse looks at it:
//     first at the frame's first instruction boundary from INT on (Fuse's
//     spectrum.c, spectrum_frame_event_fn, calls z80_interrupt there), and
//     again after the instruction that follows each EI (z80/opcodes_base.c:
//     EI adds z80_interrupt_event at its end + 1, which fires when that
//     instruction ends). Each time, it takes the interrupt if IFF1 is set and
//     INT is still held (z80/z80.c, z80_interrupt: tstates <
//     interrupt_length); with IFF1 clear INT goes by, and nothing but an EI
//     has the Z80 look again (a RETN that sets IFF1 does not). Just after an
//     EI, or within a run of prefixes, it looks again after the next
//     instruction. So a routine short enough to run EI and one instruction
//     more while INT is held (IM 2's acknowledge of 19 T-states, EI, INC E:
//     27) is interrupted again in the same frame, as on the hardware,
//     whose Z80 looks at INT after every instruction;
//   - the ULA's timing, as ula.h tells it: the Z80 waits for memory and
//     ports the ULA contends, and each frame's picture is drawn as the beam
//     passes, from the screen and border as they stand then.
// The machine moves a whole instruction at a time, prefixes and all, so
// that it always stands between two instructions, as a snapshot holds it.
//
// A frame of the machine runs from one moment a loader would start a
// snapshot to the next: 224 T-states before the ULA raises INT, where Fuse
// starts one, so that loading, running and saving agree with Fuse. Its
// T-states count from there (ula.h counts the ULA's from INT):
//
//   T-state   what happens
//   0         a loaded snapshot starts; the picture of the last frame is whole
//   224       the ULA raises INT, for 32 T-states (T-state 0 of ula.h)
//   9172      the beam draws the picture's top left block (8948 of ula.h)
//   14559     the ULA's first wait for the screen (14335 of ula.h)
//   69888     the next frame begins
//
// A frame ends with the instruction that runs past its 69888th T-state, and
// the next goes on from there: its T-state 0 is 69888 T-states after the
// last one's, as the ULA keeps time. A SNA has no place for that
// overshoot (0 to 22 T-states, 0 to 3 halted): a loader starts it at 0. A
// .z80 or .szx holds the T-state, which emulators count from INT (the one
// conversion: snapshot/emulated.h), and starts there.
// Power-on comes at INT, as Fuse's reset does: T-state 224 of frame 0.
constexpr std::size_t romlen = 16384;        // the ROM, at 0..16383; the RAM follows it
constexpr long memlen = 65536;               // the Z80's addresses
constexpr long frametstates = 69888;         // T-states from one frame interrupt to the next
constexpr long framemax = frametstates + 22; // the longest a frame runs: an instruction is 23 at
                                             // most, and none waits for the ULA at the frame's end
constexpr long intat = 224;                  // the T-state of the frame at which the ULA raises INT
constexpr long intlen = 32;                  // T-states it holds INT
// Where a routine called on its own starts: the frame's interrupt has just
// passed, so that one shorter than a frame is never interrupted, and its
// T-states are its own; a longer one meets the interrupts a real machine would.
constexpr long callat = intat + intlen;

constexpr unsigned lowbyte(unsigned w)
{
    return w & 0xffu;
}
constexpr unsigned highbyte(unsigned w)
{
    return w >> 8 & 0xffu;
}

// The keyboard's half-rows of 5 keys; keyboard.h names the keys.
constexpr unsigned halfrows = 8;

// Which of the 48K's boards the machine is: what port 0xfe's bit 6 reads
// back of the ULA's own output when no tape drives the EAR input. An issue
// 3 reads the last write's EAR bit (bit 4), as Fuse's 48K does unless told
// otherwise (a .z80 snapshot can tell it); an issue 2 reads 1 when its MIC
// bit (bit 3) or its EAR bit was set (Fuse's peripherals/ula.c, ula_write).
enum class boardissue { two, three };

struct z80regs {
    unsigned af, bc, de, hl;
    unsigned af_, bc_, de_, hl_;
    unsigned ix, iy, sp, pc;
    unsigned i, r; // r with its bit 7
    unsigned im;
    bool iff1, iff2;
};

// The screen's bitmap and attributes (screen.h), and the border colour
// beside them, as the beam reads them: a change to one is noted with the
// T-state of the frame it is made at and the value it replaced, so that a
// frame can be drawn as the beam met them. The border stands as byte
// screenlen of the screen.
struct screenchange {
    int t;
    unsigned short at; // 0 to screenlen
    unsigned char was;
};
struct framechanges {
    // Every change takes a bus access of 3 T-states at the least.
    static constexpr std::size_t most = framemax / 3 + 1;
    std::size_t n = 0;
    screenchange change[most];
};

// A write to memory as its listener is told of it.
struct memorywrite {
    unsigned addr, value;
    // Where the instruction that writes begins (its first prefix's address);
    // or, for a push of the frame interrupt's acknowledge, where the program
    // stood as it was taken: the instruction it runs next, or the HALT it
    // waits at.
    unsigned pc;
    bool interrupt;           // the acknowledge's push, not an instruction's write
    unsigned long long clock; // clock() as the write's access ends
};

// What sees the Z80's writes to memory, each where it happens within its
// instruction, in the ROM (which keeps its bytes) as in the RAM, told once
// the byte is written. With nothing listening, a write costs what it would
// without.
class writelistener {
  public:
    virtual void wrote(const memorywrite &w) = 0;

  protected:
    ~writelistener() = default;
};

// What sees the Z80's ports: each IN and OUT where it happens, within its
// instruction, with the address of that instruction (its first prefix).
// With nothing listening, the ports cost what they would without. A tape
// playing into the EAR input is one: at each read of the ULA's port (an
// even one) it turns bit 6 over while its level is high, the level at the
// read's clock().
class portlistener {
  public:
    // An OUT of value to port, the 16-bit address on the bus, by the
    // instruction at pc, at clock() as the value is written: the end of the
    // access's first T-state.
    virtual void out(unsigned port, unsigned value, unsigned pc, unsigned long long clock) = 0;

    // An IN from port by the instruction at pc, at clock() as the value is
    // read: the start of the access's last T-state. value is what the port
    // gives, as the machine and the listeners before this one make it;
    // yields what the Z80 reads.
    virtual unsigned in(unsigned port, unsigned value, unsigned pc, unsigned long long clock) = 0;

  protected:
    ~portlistener() = default;
};

struct stepped {
    int tstates;
    bool interrupt; // it took the frame interrupt rather than an instruction
};

class spectrum {
  public:
    spectrum();
    ~spectrum();
    spectrum(const spectrum &) = delete;
    spectrum &operator=(const spectrum &) = delete;

    // False when z80ex could not make its CPU (no memory): nothing else may be called then.
    explicit operator bool() const
    {
        return cpu != nullptr;
    }

    // All RAM zero, the ROM given (romlen bytes; null for a blank ROM of
    // zeros), the Z80 as after a reset, at T-state at of frame 0: intat at
    // power-on, 0 where a loader starts a snapshot.
    void poweron(const unsigned char *rom, long at = intat);

    z80regs regs() const;
    void setregs(const z80regs &r);
    unsigned pc() const // regs().pc and regs().sp, cheaply, for a run that watches them
    {
        return z80ex_get_reg(cpu, regPC);
    }
    unsigned sp() const
    {
        return z80ex_get_reg(cpu, regSP);
    }

    // Executes one whole instruction, or takes the frame interrupt when the
    // Z80 looks at INT now (the rule above) and accepts it.
    stepped step();

    // Runs on as step() does until n more frames have ended, but faster: a
    // Z80 halted until the interrupt skips its fetches at once, R counted on
    // and each fetch's wait for the ULA waited as step() would. With
    // untilstopped, yields true as soon as stopped() holds.
    bool runframes(unsigned long n, bool untilstopped = false);

    // Skips a halted Z80's fetches as runframes does, up to the interrupt
    // when it would take it, else to the frame's end; false, doing nothing,
    // when it is not halted or takes the interrupt now.
    bool skiphalt();

    // INT is held and the Z80 would take the interrupt now (on, not just
    // after EI): step() takes it.
    bool interruptdue() const;

    // The word at addr as the Z80 reads it, wrapping at 65536.
    unsigned peek16(unsigned addr) const
    {
        return mem[addr & 0xffffu] | unsigned{mem[(addr + 1) & 0xffffu]} << 8;
    }

    bool halted() const;

    // Where in its frame the machine stands beyond its T-state, as an
    // emulator's snapshot keeps it: whether the Z80 has answered this
    // frame's INT, the interrupt taken or passed by with IFF1 clear (an EI
    // while INT is held has it look again), and whether it waits one
    // instruction before it takes one, IFF1 set: its last instruction was
    // an EI (or a prefix that ended as an instruction of its own, which
    // z80ex also lets no interrupt follow).
    bool answered() const
    {
        return intanswered;
    }
    bool afterei() const;

    // Sets them for a snapshot started at its T-state (poweron's at), once
    // its registers are set: the frame's INT answered already, or the Z80
    // to take no interrupt before its next instruction.
    void resumeframe(bool answered, bool waitone);

    // Halted with interrupts off: so for good, a program's way to say it has finished.
    bool stopped() const;

    unsigned long frames() const // frames run to their end since power-on or the load
    {
        return framecount;
    }
    long tstate() const // T-states into the current frame
    {
        return frametstate;
    }
    // Nothing of this frame has run but what the last one's last
    // instruction ran past its end: tstate() is that much.
    bool framestart() const
    {
        return frametstate == framebegan;
    }
    // The instructions run and the interrupts taken since power-on or the
    // load, counted alike however the machine runs: a prefix that ends as
    // an instruction of its own is one, a halted Z80's fetches are none.
    unsigned long long instructions() const
    {
        return instructioncount;
    }
    unsigned long long interrupts() const
    {
        return interruptcount;
    }
    unsigned long long clock() const // T-states since power-on or the load
    {
        return elapsed + static_cast<unsigned long long>(frametstate - origin);
    }

    // Tells o of every instruction and interrupt from now on, until
    // observe(nullptr); a power-on or a load leaves it as it is.
    void observe(observer *o)
    {
        seen = o;
    }
    // The instructions from now on run in the place of the program's, a
    // test's stub, until stubbing(false): its observer is told so.
    void stubbing(bool on)
    {
        stubbed = on;
    }

    // Adds l to what sees the ports, after those there (a read's value goes
    // through each in turn), or takes it away; at most maxlisteners at once,
    // and listen() is false, doing nothing, past them. Listeners stay through
    // power-on and loads, until they are taken away.
    static constexpr std::size_t maxlisteners = 4;
    bool listen(portlistener *l);
    void unlisten(portlistener *l);

    // Adds l to what sees the writes to memory, after those there, or takes
    // it away; at most maxwriters at once, and listen() is false, doing
    // nothing, past them. Listeners stay through power-on and loads, until
    // they are taken away.
    static constexpr std::size_t maxwriters = 4;
    bool listen(writelistener *l);
    void unlisten(writelistener *l);

    // The ULA as a loaded snapshot leaves it: value the last written to its
    // port, the border colour and the EAR input's level taken from it, and
    // nothing noted for the beam or the listeners.
    void setula(unsigned value);

    // The byte last written to the ULA's port (or setula's), 0 before any,
    // as an emulator's snapshot keeps it: the border, MIC and EAR.
    unsigned ula() const
    {
        return ulabyte;
    }

    // The changes to the screen in the frame that runs, and in the last
    // one that ended (none before the first).
    const framechanges &changesnow() const
    {
        return changes[thisframe];
    }
    const framechanges &changesbefore() const
    {
        return changes[thisframe ^ 1];
    }

    unsigned char mem[memlen] = {};
    // Bit b of keys[row] is 1 while the key at bit b of half-row row is down;
    // whoever drives the machine sets them between frames.
    unsigned char keys[halfrows] = {};
    unsigned border = 0; // the colour last written to the ULA
    // The board, kept through power-on: it counts from the next write to the
    // ULA (or setula) on, as in Fuse.
    boardissue issue = boardissue::three;

  private:
    static Z80EX_BYTE memread(Z80EX_CONTEXT *, Z80EX_WORD addr, int m1, void *zx);
    static void memwrite(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE portread(Z80EX_CONTEXT *, Z80EX_WORD port, void *zx);
    static void portwrite(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *zx);
    static Z80EX_BYTE intvector(Z80EX_CONTEXT *, void *);

    void fetch(unsigned addr);
    void access(unsigned addr);
    unsigned gapsbefore(unsigned addr);
    void wait();
    void internal(long n);
    void after(long from, int counted);
    long io(unsigned port, bool write, unsigned value);
    Z80EX_BYTE ulaport(unsigned port) const;
    Z80EX_BYTE floatingbus(long at) const;
    unsigned char idlefor(unsigned value) const;
    unsigned heard(unsigned port, unsigned value, long at) const;
    void changed(unsigned at, unsigned was);
    // Out of memwrite's line, so that a write with nothing listening stays
    // as short as it was.
    [[gnu::noinline]] void written(unsigned addr, unsigned value);
    int instruction();
    int run();
    int observed();
    int interrupt();
    void nextframe();
    bool runframe(bool untilstopped);
    bool intheld() const // the ULA holds INT now
    {
        return frametstate >= intat && frametstate < intat + intlen;
    }
    long idleend() const;
    void idle(long end);

    Z80EX_CONTEXT *cpu;
    unsigned long framecount = 0;
    long frametstate = intat;
    long framebegan = intat;        // the T-state the frame began at
    long origin = intat;            // the T-state of frame 0 the machine started at
    unsigned long long elapsed = 0; // the T-states of the frames that have ended
    bool intanswered = false;       // the Z80 has answered this frame's INT (answered())
    bool eiwait = false;            // no interrupt before the next instruction (resumeframe)
    unsigned long long instructioncount = 0, interruptcount = 0;
    // The instruction that runs, as its callbacks time it. z80ex calls the
    // machine back for each memory and port access, in order, but tells
    // neither the waits nor where the Z80's own T-states fall; these carry
    // what the next callback needs:
    long waited = 0;               // T-states waited for the ULA since z80ex's step began
    unsigned busaddr = 0;          // the address on the bus: the last access's, or IR after a fetch
    unsigned ibus = 0;             // I as the refresh puts it on the bus, in the high byte
    unsigned accesses = 0;         // accesses since the opcode's fetch (counted where it has gaps)
    const gaps *gap = nullptr;     // the opcode's internal T-states before its accesses; null: none
    opcodes table = opcodes::base; // the table the next fetch's opcode is in (after a prefix)
    unsigned lastop = 0;           // the opcode fetched last
    framechanges changes[2];
    unsigned thisframe = 0;
    portlistener *listeners[maxlisteners] = {};
    std::size_t nlisteners = 0;
    writelistener *writers[maxwriters] = {};
    std::size_t nwriters = 0;
    // Where the instruction that runs began, and whether the acknowledge of
    // the interrupt runs instead, noted while a listener listens (noting:
    // one to the ports or to memory, tested once an instruction).
    bool noting = false;
    unsigned opat = 0;
    bool acknowledging = false;
    // What the ULA's port reads with no key down and no tape: bit 6 the
    // EAR input as the board feeds the last write back; all 1s before any.
    unsigned char ulaidle = 0xff;
    unsigned char ulabyte = 0; // the last write
    observer *seen = nullptr;
    bool stubbed = false;
};

#endif
