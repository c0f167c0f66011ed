#pragma once
// A check of a JPEG file's Huffman tables before the image decoder reads
// them: the decoder copies as many symbols as a table's sixteen code counts
// add up to into room for 256, so a damaged or hostile table would make it
// write past that room. Every table definition in the file is looked at,
// also those between the scans of a progressive JPEG. A scan that names a
// table slot nothing defined would decode with memory the decoder never
// cleared.
//
// Keeps nothing; any thread.
#include <physfs.h>

// 1 when the file is no JPEG (it does not start with a start-of-image marker)
// or every Huffman table in it declares at most 256 symbols in one of the table
// slots the decoder has and every scan decodes only with tables defined before
// it; 0 otherwise, and also when so many fill bytes come before the start-of-
// image marker that the decoder would not find it in its first 128 bytes (it
// would then decode other bytes than those checked). header_only: only the
// tables before the frame header, all that reading the image size looks at.
// Reads from the start and leaves the file at its start again.
int jpeg_tables_check(PHYSFS_File *file, int header_only);
