#pragma once
// A check of an image file's pixel data against the size its header
// declares, before the image decoder allocates and fills that many pixels.
// For TGA, BMP, PSD, PNM and Radiance HDR files the decoder reads zeros past
// the end of the file (or leaves the rest of its buffer as the allocator gave
// it) and goes on until every declared pixel is filled, so a header of a few
// dozen bytes declaring 8192 x 8192 pixels has it fill 256 MB out of nothing
// for seconds. Each of those formats has a least number of bytes a pixel can
// take (uncompressed: a whole value; run-length coded: a share of a packet
// repeating one value as often as the format allows); a file holding less is
// cut short or hostile. A PNG's IDAT chunk may not declare more bytes than
// the file holds: the decoder makes room for them all before reading (2 GB
// for a 106-byte file). Other formats stop at the end of their data by
// themselves.
//
// Keeps nothing; any thread.
#include <physfs.h>

// 1 when the file is none of those formats or holds at least the bytes that
// width x height pixels (the size the decoder read from its header) take in
// its format, and for a PNG every IDAT chunk's bytes; 0 otherwise. Reads from the start and leaves the file at its
// start again.
int image_data_check(PHYSFS_File *file, int width, int height);
