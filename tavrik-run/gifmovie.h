// The run as an animated GIF of the machine's picture, written as it goes, through giflib.
#ifndef TAVRIK_GIFMOVIE_H
#define TAVRIK_GIFMOVIE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "result.h"
#include "screen.h"
#include "session.h"

struct GifFileType; // giflib's, kept out of the callers' view

// An animated GIF of pictures of colour numbers as picturecolours gives
// them, shown in Fuse's colours: only their low 4 bits count, and bright
// black (8) is stored as black (0). Equal pictures in a row are one image
// shown for their time together, so a still screen costs nothing more.
//
// The first error ends the movie: every later call fails with its reason.
// Its failures name nothing: the caller knows the file. A movie destroyed
// before its end writes nothing more (the stream holds no whole GIF then).
//
// The object holds the pictures it compares, and the camera that takes a
// machine's (250 KiB): keep it off small stacks.
class gifmovie : public movie {
  public:
    gifmovie() = default;
    virtual ~gifmovie();
    gifmovie(const gifmovie &) = delete;
    gifmovie &operator=(const gifmovie &) = delete;

    // Starts the movie on out, a stream open for writing, looping for ever.
    // Fails when it cannot be written, or the movie was begun before.
    result begin(std::FILE *out);

    // Adds a picture (rows from the top) shown for hundredths (at least 1)
    // of a second. A GIF's delay is at most 65535 hundredths: a longer one is
    // written as the image and further images that change nothing.
    result add(const unsigned char *colours, unsigned hundredths);

    // Adds the picture of zx as the beam has drawn it, as above.
    result add(const spectrum &zx, unsigned hundredths) override;

    // Writes the last image and the GIF's end, and flushes the stream, which
    // the caller closes. Fails when a write fails or no picture was added
    // (a GIF needs an image).
    result end();

  private:
    result fail(const std::string &reason);
    result going();
    result giffail(int error);
    result put(std::uint32_t hundredths);
    result lengthen(std::uint64_t hundredths);
    void close();
    static int output(GifFileType *gif, const unsigned char *data, int len);

    std::FILE *file = nullptr;
    GifFileType *gif = nullptr;
    int writeerror = 0; // errno of the first write that failed
    std::string error;  // why the movie ended early
    bool ended = false;
    bool written = false;               // an image is in the file
    bool pending = false;               // next holds a picture not yet written
    std::uint64_t delay = 0;            // next's time so far, 65535 at most
    unsigned char shown[picturepixels]; // the picture the images written so far leave
    unsigned char next[picturepixels];  // the picture waiting for its delay
    camera cam;                         // takes a machine's picture
};

#endif
