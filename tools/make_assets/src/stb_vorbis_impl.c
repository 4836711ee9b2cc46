/* Debian ships the whole stb_vorbis decoder as this header; compiling it here once gives the
   checks a decoder independent of libvorbis. */
#include <stb/stb_vorbis.h>
