// The outcome of a step that moves bytes between the link run's streams.
#ifndef TAVRIK_IOSTATUS_H
#define TAVRIK_IOSTATUS_H

enum class iostatus {
    ok,
    readerr,
    writeerr,
};

#endif
