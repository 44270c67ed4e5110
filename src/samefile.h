// Tells whether two names lead to one existing file, through any link.
#ifndef TAVRIK_SAMEFILE_H
#define TAVRIK_SAMEFILE_H

// True when both names open an existing file and it is the same one,
// whether by the same spelling, a hard link or a symbolic link.
bool samefile(const char *a, const char *b);

#endif
