// The outcome of a step that moves bytes between the link run's streams.
#ifndef TAVRIK_IOSTATUS_H
#define TAVRIK_IOSTATUS_H

enum class iostatus {
    ok,       // every byte moved
    readerr,  // an input could not be read
    writeerr, // the output could not be written
};

#endif
