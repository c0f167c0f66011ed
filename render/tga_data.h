#pragma once
// A check of a TGA file's pixel data against the size its header declares,
// before the image decoder allocates and fills that many pixels: the decoder
// reads zeros past the end of a run-length coded file and leaves the rest of
// an uncompressed one as the allocator gave it, so 38 bytes declaring
// 10240 x 4598 pixels would have it fill 188 MB out of nothing.
//
// Keeps nothing; any thread.
#include <physfs.h>

// 1 when the file is no TGA as the decoder knows one, or holds at least the
// bytes its declared pixels take (uncompressed: every value; run-length
// coded: one packet of a count and a value per 128 pixels, the most a packet
// repeats); 0 otherwise. Reads from the start and leaves the file at its start
// again.
int tga_data_check(PHYSFS_File *file);
