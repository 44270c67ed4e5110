// Power-on, the frames of the ROM's start-up, and the registers BASIC leaves once it has started.
#include "boot.h"

#include "sysvars.h"

namespace {

// How long past bootframes the machine may run for BASIC to turn interrupts on.
constexpr unsigned long waitframes = 50;

} // namespace

result bootbasic(spectrum &zx, const unsigned char *rom)
{
    zx.poweron(rom);
    zx.runframes(bootframes);
    for (unsigned long f = 0; f < waitframes && !zx.regs().iff1; ++f)
        zx.runframes(1);
    const z80regs r = zx.regs();
    if (r.iff1 && r.im == 1 && r.iy == sysvarsiy)
        return {};
    return result::failed(notbasic);
}
