#pragma once
// FFI::Misc#parse_xml, #parse_xml_file, #parse_json and #parse_json_file:
// XML (bridge/xml.h) and JSON (cJSON, read exactly through
// bridge/json_tokens.h) turned into Ruby values. Called on the thread that
// runs the VM. The tree is built with the GC arena restored per element and
// every object reachable from the result while it grows; a Ruby exception
// inside an XML callback never unwinds through expat.
#include <cstddef>

#include <mruby.h>

// Define the four methods on FFI::Misc.
void parse_bindings_define(mrb_state *mrb, struct RClass *misc);

// The XML tree of length bytes ({type: :element, name: nil, children: [...]}),
// or nil when the text is not well-formed.
mrb_value xml_to_ruby(mrb_state *mrb, const char *data, size_t length, mrb_bool strip);
// The Ruby value of a JSON text (anything after the first complete value is
// ignored), or nil when it is not valid JSON; valid (may be NULL) tells the
// two nils apart.
mrb_value json_text_to_ruby(mrb_state *mrb, const char *text, size_t length, mrb_bool *valid = NULL);
