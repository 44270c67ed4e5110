// Tells whether two names lead to one file, or would create one, by any spelling.
#ifndef TAVRIK_SAMEFILE_H
#define TAVRIK_SAMEFILE_H

// True when both names lead to one existing file, by the same spelling, a
// hard link or a symbolic link. A name too long to open leads to no file.
bool samefile(const char *a, const char *b);

// As samefile, and also true when neither name leads to a file yet but
// opening either for writing would create the same one: the same name in the
// same folder however reached, a dangling symbolic link followed to its
// target. On Windows case is ignored, as its file systems ignore it.
bool sameentry(const char *a, const char *b);

#endif
