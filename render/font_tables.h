#pragma once
// A structural check of a TrueType/OpenType file before the glyph parser is
// let loose on it: the parser follows the offsets it reads without looking
// at the file's length, so a cut or damaged file would make it read past the
// buffer. The check covers the table directory and the tables read when a
// font is opened, measured, kerned and rasterized (cmap, head, hhea, hmtx,
// maxp, loca, kern, the pair adjustments of GPOS, and every glyph outline of
// glyf with its components, whose scaled and moved points must still fit the
// 16 bits the parser keeps them in; for CFF outlines the header, INDEXes and DICT
// offsets read when the font is opened).
#include <cstddef>
#include <cstdint>

struct FontTableSummary {
  int16_t ascender, descender, line_gap;  // hhea, in font units
  int cff_outlines;                        // 1 when the glyphs come from CFF data (no glyf table)
};

// 1 with the hhea metrics stored when the file's tables are where they say and
// long enough for what they declare; 0 otherwise. summary may be NULL.
int font_tables_check(const unsigned char *data, size_t size, FontTableSummary *summary);

// Why the bytes are no single font with outlines, for the message that says
// so: a collection (.ttc), a WOFF or WOFF2 web font, another kind of file, a
// table directory cut short, or no glyph outlines (no glyf or CFF table).
// Looks only at the header and the directory: NULL leaves the tables
// themselves to font_tables_check.
const char *font_tables_problem(const unsigned char *data, size_t size);
