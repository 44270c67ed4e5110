// Tells whether two names lead to one file, or would create one, by any spelling.
#ifndef TAVRIK_SAMEFILE_H
#define TAVRIK_SAMEFILE_H

// True when both names lead to one existing file, by the same spelling, a
// hard link or a symbolic link. A name too long for the system to open
// leads to no file.
bool samefile(const char *a, const char *b);

// True as samefile, and also when neither name leads to a file yet but
// opening either for writing would create the same one: the same name in
// the same folder, however that folder is reached (an absolute path, a
// linked folder, a dangling symbolic link followed to its target). On
// Windows names are compared without regard to case, as its file systems do.
bool sameentry(const char *a, const char *b);

#endif
