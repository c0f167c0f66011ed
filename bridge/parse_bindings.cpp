/*
 * Turns XML and JSON text into Ruby values for four methods on FFI::Misc. For XML, xml_to_ruby
 * gives parse_xml a set of callbacks that share one XmlRubyBuilder: each callback runs its Ruby
 * work through xml_protected, adds a node to the innermost open element on the builder's stack,
 * and returns 0 to cancel the parse when that work raised. For JSON, json_text_to_ruby parses with
 * cJSON, scans the same text for number and string tokens, and walks the tree with a JsonReader
 * that hands out those tokens in document order whenever their counts agree with the tree's.
 */
#include "bridge/parse_bindings.h"

#include <SDL.h>
#include <cjson/cJSON.h>
#include <mruby/array.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/string.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/json_tokens.h"
#include "bridge/xml.h"
#include "services/fileutil.h"

namespace {

// Lets unique_ptr release a buffer with SDL_free.
struct SdlFree {
  void operator()(void *p) const { SDL_free(p); }
};

struct CjsonDelete {
  void operator()(cJSON *node) const { cJSON_Delete(node); }
};

// ---- XML -------------------------------------------------------------------

// The tree's keys and kinds, interned once per run.
struct XmlSymbols {
  mrb_value type, element, name, children, attributes, content, data, pi;
};

struct XmlRubyBuilder {
  mrb_state *mrb;
  XmlSymbols keys;
  mrb_value result;
  mrb_value stack;  // open elements, the innermost last; the root first
  mrb_bool strip;
  int arena;  // the arena index that keeps result and stack alive
  const char *data;
  size_t length;
};

mrb_value xml_symbol(mrb_state *mrb, const char *name) { return mrb_symbol_value(mrb_intern_cstr(mrb, name)); }

XmlSymbols xml_symbols(mrb_state *mrb) {
  return {xml_symbol(mrb, "type"),       xml_symbol(mrb, "element"), xml_symbol(mrb, "name"),
          xml_symbol(mrb, "children"),   xml_symbol(mrb, "attributes"), xml_symbol(mrb, "content"),
          xml_symbol(mrb, "data"),       xml_symbol(mrb, "pi")};
}

mrb_value xml_new_element(mrb_state *mrb, const XmlSymbols &keys, mrb_value name) {
  // Every element starts with :type, :name and an empty :children array; :attributes is added only
  // when its first attribute arrives.
  mrb_value element = mrb_hash_new_capa(mrb, 4);
  mrb_hash_set(mrb, element, keys.type, keys.element);
  mrb_hash_set(mrb, element, keys.name, name);
  mrb_hash_set(mrb, element, keys.children, mrb_ary_new(mrb));
  return element;
}

mrb_value xml_current(XmlRubyBuilder *builder) {
  // The stack always holds at least the root, because xml_step_element_end never pops it, so this
  // index is never below 0.
  return mrb_ary_entry(builder->stack, RARRAY_LEN(builder->stack) - 1);
}

void xml_append_child(XmlRubyBuilder *builder, mrb_value child) {
  mrb_state *mrb = builder->mrb;
  mrb_value children = mrb_hash_get(mrb, xml_current(builder), builder->keys.children);
  mrb_ary_push(mrb, children, child);
}

// Runs one callback's Ruby work; a raise cancels the parse instead of
// unwinding through the tokenizer.
typedef void (*xml_ruby_step)(XmlRubyBuilder *builder, XmlCallbacks *context);

struct XmlProtected {
  XmlRubyBuilder *builder;
  XmlCallbacks *context;
  xml_ruby_step step;
};

// Adapts a step to the callback shape mrb_protect_error wants; the nil it returns is thrown away.
mrb_value xml_run_step(mrb_state *, void *userdata) {
  XmlProtected *call = (XmlProtected *)userdata;
  call->step(call->builder, call->context);
  return mrb_nil_value();
}

int xml_protected(XmlCallbacks *context, xml_ruby_step step) {
  XmlRubyBuilder *builder = (XmlRubyBuilder *)context->userdata;
  mrb_state *mrb = builder->mrb;
  XmlProtected call = {builder, context, step};
  mrb_bool failed = FALSE;
  // Any exception the step raises is caught here and reported through failed, so the raise never
  // crosses the tokenizer's stack.
  mrb_protect_error(mrb, xml_run_step, &call, &failed);
  // Restoring to the mark taken after the root and stack were made drops this step's temporaries,
  // raised or not; the nodes it built survive because result reaches them.
  mrb_gc_arena_restore(mrb, builder->arena);
  return failed ? 0 : 1;
}

mrb_value xml_strip(mrb_state *mrb, void *userdata) {
  // strip! changes the string in place; its return value, nil when nothing was removed, is not
  // used.
  return mrb_funcall(mrb, *(mrb_value *)userdata, "strip!", 0);
}

void xml_step_element_start(XmlRubyBuilder *builder, XmlCallbacks *context) {
  mrb_state *mrb = builder->mrb;
  mrb_value element =
      xml_new_element(mrb, builder->keys, mrb_str_new(mrb, context->data, (mrb_int)context->data_length));
  xml_append_child(builder, element);
  mrb_ary_push(mrb, builder->stack, element);
}

void xml_step_content(XmlRubyBuilder *builder, XmlCallbacks *context) {
  mrb_state *mrb = builder->mrb;
  mrb_value text = mrb_str_new(mrb, context->data, (mrb_int)context->data_length);
  if (builder->strip) {
    mrb_bool failed = FALSE;
    mrb_value exception = mrb_protect_error(mrb, xml_strip, &text, &failed);
    // A raise from strip! is only logged, and the step goes on with text as it then stands.
    if (failed) {
      mrb_value inspected = mrb_inspect(mrb, exception);
      SDL_Log("%s", mrb_string_cstr(mrb, inspected));
    }
  }
  // Content that strip left empty, such as indentation between tags, adds no node.
  if (RSTRING_LEN(text) == 0) return;
  mrb_value content = mrb_hash_new_capa(mrb, 2);
  mrb_hash_set(mrb, content, builder->keys.type, builder->keys.content);
  mrb_hash_set(mrb, content, builder->keys.data, text);
  xml_append_child(builder, content);
}

void xml_step_attribute(XmlRubyBuilder *builder, XmlCallbacks *context) {
  mrb_state *mrb = builder->mrb;
  mrb_value current = xml_current(builder);
  mrb_value key = builder->keys.attributes;
  mrb_value attributes = mrb_hash_get(mrb, current, key);
  // An element's first attribute creates the hash; a later attribute with the same name overwrites
  // the earlier one.
  if (!mrb_hash_p(attributes)) {
    attributes = mrb_hash_new(mrb);
    mrb_hash_set(mrb, current, key, attributes);
  }
  mrb_hash_set(mrb, attributes, mrb_str_new(mrb, context->name, (mrb_int)context->name_length),
               mrb_str_new(mrb, context->data, (mrb_int)context->data_length));
}

void xml_step_element_end(XmlRubyBuilder *builder, XmlCallbacks *) {
  // Popping stops at the root, so xml_current always has an element to return.
  if (RARRAY_LEN(builder->stack) > 1) mrb_ary_pop(builder->mrb, builder->stack);
}

void xml_step_instruction(XmlRubyBuilder *builder, XmlCallbacks *context) {
  mrb_state *mrb = builder->mrb;
  // A processing instruction becomes {type: :pi, name:, data:} among the current element's
  // children; it never goes on the stack.
  mrb_value pi = mrb_hash_new_capa(mrb, 3);
  mrb_hash_set(mrb, pi, builder->keys.type, builder->keys.pi);
  mrb_hash_set(mrb, pi, builder->keys.name, mrb_str_new(mrb, context->name, (mrb_int)context->name_length));
  mrb_hash_set(mrb, pi, builder->keys.data, mrb_str_new(mrb, context->data, (mrb_int)context->data_length));
  xml_append_child(builder, pi);
}

// Each adapter pairs one tokenizer callback with its Ruby step; a 0 return makes xml_call stop the
// parse as cancelled.
int xml_on_element_start(XmlCallbacks *context) { return xml_protected(context, xml_step_element_start); }
int xml_on_content(XmlCallbacks *context) { return xml_protected(context, xml_step_content); }
int xml_on_attribute(XmlCallbacks *context) { return xml_protected(context, xml_step_attribute); }
int xml_on_element_end(XmlCallbacks *context) { return xml_protected(context, xml_step_element_end); }
int xml_on_instruction(XmlCallbacks *context) { return xml_protected(context, xml_step_instruction); }

// ---- JSON ------------------------------------------------------------------

// The tokens beside the tree and how far the walk has read them.
struct JsonReader {
  const char *text;
  const std::vector<JsonToken> *numbers;
  const std::vector<JsonToken> *strings;
  size_t next_number;
  size_t next_string;
  bool exact;  // the token counts matched the tree's, so tokens can be trusted
};

// Counts the tokens a tree should have: each object member's key is a string token, and arrays and
// objects count through their children. {"a":[1,"b"]} gives 1 number and 2 strings.
void json_count(const cJSON *node, size_t *numbers, size_t *strings) {
  for (; node; node = node->next) {
    if (node->string) ++*strings;
    if (cJSON_IsNumber(node)) ++*numbers;
    if (cJSON_IsString(node)) ++*strings;
    if (cJSON_IsArray(node) || cJSON_IsObject(node)) json_count(node->child, numbers, strings);
  }
}

mrb_value json_string(mrb_state *mrb, JsonReader *reader, const char *fallback) {
  if (reader->exact) {
    // The token is taken even when cJSON's text ends up used, so the next string still lines up
    // with its own token.
    const JsonToken token = (*reader->strings)[reader->next_string++];
    const char *bytes = reader->text + token.start;
    // Only a string with an escaped NUL needs more than cJSON's own text.
    if (std::string(bytes, token.length).find("\\u0000") != std::string::npos) {
      std::string decoded;
      if (json_decode_string(bytes, token.length, &decoded)) {
        return mrb_str_new(mrb, decoded.data(), (mrb_int)decoded.size());
      }
    }
  }
  // Without an escaped NUL, or when the tokens are not trusted, cJSON's text is used; a NULL key
  // or value gives "".
  return mrb_str_new_cstr(mrb, fallback ? fallback : "");
}

mrb_value json_number(mrb_state *mrb, JsonReader *reader, double value) {
  int64_t integer = 0;
  double real = value;
  int is_integer = 0;
  // In exact mode the token decides, so 9007199254740993 stays an Integer and 1.0 becomes Integer
  // 1. Otherwise a whole double in range becomes an Integer and 1.5 stays a Float.
  if (reader->exact) {
    const JsonToken token = (*reader->numbers)[reader->next_number++];
    is_integer = json_read_number(reader->text + token.start, token.length, &integer, &real);
  } else if (json_double_is_int64(value)) {
    integer = (int64_t)value;
    is_integer = 1;
  }
  if (is_integer) return mrb_int_value(mrb, (mrb_int)integer);
  return mrb_float_value(mrb, (mrb_float)real);
}

void json_puts(mrb_state *mrb, const char *text) {
  mrb_value line = mrb_str_new_cstr(mrb, text);
  // Prints through Ruby's own puts on the top-level object.
  mrb_funcall(mrb, mrb_top_self(mrb), "puts", 1, line);
}

mrb_value json_to_ruby(mrb_state *mrb, JsonReader *reader, const cJSON *node);

void json_fill_array(mrb_state *mrb, JsonReader *reader, mrb_value array, const cJSON *node) {
  for (const cJSON *child = node->child; child; child = child->next) {
    // Each child is reachable through array before the arena is restored, so the arena holds only
    // one child's temporaries at a time however long the array is.
    const int arena = mrb_gc_arena_save(mrb);
    mrb_ary_push(mrb, array, json_to_ruby(mrb, reader, child));
    mrb_gc_arena_restore(mrb, arena);
  }
}

void json_fill_hash(mrb_state *mrb, JsonReader *reader, mrb_value hash, const cJSON *node) {
  for (const cJSON *child = node->child; child; child = child->next) {
    const int arena = mrb_gc_arena_save(mrb);
    // The key is read before the value because its string token comes first in the text; swapping
    // the two would hand keys and values each other's tokens.
    mrb_value key = json_string(mrb, reader, child->string);
    mrb_value value = json_to_ruby(mrb, reader, child);
    mrb_hash_set(mrb, hash, key, value);
    mrb_gc_arena_restore(mrb, arena);
  }
}

mrb_value json_to_ruby(mrb_state *mrb, JsonReader *reader, const cJSON *node) {
  if (cJSON_IsInvalid(node)) {
    json_puts(mrb, "JSON: INVALID TYPE!");
    return mrb_nil_value();
  }
  if (cJSON_IsFalse(node)) return mrb_false_value();
  if (cJSON_IsTrue(node)) return mrb_true_value();
  if (cJSON_IsNull(node)) return mrb_nil_value();
  if (cJSON_IsNumber(node)) return json_number(mrb, reader, node->valuedouble);
  if (cJSON_IsString(node)) return json_string(mrb, reader, node->valuestring);
  // Raw nodes are copied as their text and take no token.
  if (cJSON_IsRaw(node)) return mrb_str_new_cstr(mrb, node->valuestring ? node->valuestring : "");
  if (cJSON_IsArray(node)) {
    mrb_value array = mrb_ary_new(mrb);
    json_fill_array(mrb, reader, array, node);
    return array;
  }
  if (cJSON_IsObject(node)) {
    mrb_value hash = mrb_hash_new(mrb);
    json_fill_hash(mrb, reader, hash, node);
    return hash;
  }
  json_puts(mrb, "JSON: UNKNOWN TYPE!");
  return mrb_nil_value();
}

// ---- Bindings --------------------------------------------------------------

mrb_value ffi_misc_parse_xml(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *text;
  mrb_int length;
  mrb_bool strip;
  // "s" gives a pointer and a length, so the XML is not cut at a NUL byte; "b" turns the second
  // argument into strip.
  mrb_get_args(mrb, "sb", &text, &length, &strip);
  return xml_to_ruby(mrb, text, (size_t)length, strip);
}

mrb_value ffi_misc_parse_xml_file(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_bool strip;
  mrb_get_args(mrb, "zb", &path, &strip);
  size_t length = 0;
  // The loaded buffer is released with SDL_free on every return; a failed load gives nil instead
  // of raising.
  std::unique_ptr<char, SdlFree> data(loadfile(path, &length));
  if (!data) return mrb_nil_value();
  return xml_to_ruby(mrb, data.get(), length, strip);
}

mrb_value ffi_misc_parse_json(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *text;
  mrb_get_args(mrb, "z", &text);
  return json_text_to_ruby(mrb, text, strlen(text));
}

mrb_value ffi_misc_parse_json_file(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *path;
  mrb_get_args(mrb, "z", &path);
  size_t length = 0;
  std::unique_ptr<char, SdlFree> data(loadfile(path, &length));
  if (!data) return mrb_nil_value();
  return json_text_to_ruby(mrb, data.get(), length);
}

}  // namespace

mrb_value xml_to_ruby(mrb_state *mrb, const char *data, size_t length, mrb_bool strip) {
  XmlRubyBuilder builder = {};
  builder.mrb = mrb;
  builder.strip = strip;
  // Restoring the outer mark below frees everything the parse made except result; builder.arena,
  // taken after the root and stack exist, is the mark each callback returns to.
  const int outer = mrb_gc_arena_save(mrb);
  builder.keys = xml_symbols(mrb);
  builder.result = xml_new_element(mrb, builder.keys, mrb_nil_value());
  builder.stack = mrb_ary_new(mrb);
  mrb_ary_push(mrb, builder.stack, builder.result);
  builder.arena = mrb_gc_arena_save(mrb);

  XmlCallbacks callbacks = {};
  callbacks.userdata = &builder;
  callbacks.element_start = xml_on_element_start;
  callbacks.content = xml_on_content;
  callbacks.attribute = xml_on_attribute;
  callbacks.element_end = xml_on_element_end;
  callbacks.processing_instruction = xml_on_instruction;
  const int ok = parse_xml(data, length, &callbacks);
  // On failure the partial tree is dropped and nil is returned.
  mrb_value result = ok ? builder.result : mrb_nil_value();
  mrb_gc_arena_restore(mrb, outer);
  // Puts result back into the restored arena so it survives until the caller restores its own
  // mark.
  mrb_gc_protect(mrb, result);
  return result;
}

mrb_value json_text_to_ruby(mrb_state *mrb, const char *text, size_t length, mrb_bool *valid) {
  if (valid) *valid = FALSE;
  const char *end = NULL;
  // The last argument 0 lets text follow the value; end records where cJSON stopped.
  std::unique_ptr<cJSON, CjsonDelete> root(cJSON_ParseWithLengthOpts(text, length, &end, 0));
  if (!root) return mrb_nil_value();
  // Only the text up to that point is scanned, so tokens after the value do not count: for "[1] 2"
  // the scan sees one number.
  const size_t parsed = end && end >= text ? (size_t)(end - text) : length;

  std::vector<JsonToken> numbers;
  std::vector<JsonToken> strings;
  // Text that cJSON accepts but the strict grammar refuses, such as "01", gives nil with *valid
  // still FALSE.
  if (!json_scan_tokens(text, parsed, &numbers, &strings)) return mrb_nil_value();
  size_t number_count = 0;
  size_t string_count = 0;
  // When either count differs from the scan, exact is false and every value comes from cJSON's
  // tree instead of the tokens.
  json_count(root.get(), &number_count, &string_count);
  // cJSON's tree is a single value here: its siblings (none) were counted too.
  JsonReader reader = {text, &numbers, &strings, 0, 0,
                       number_count == numbers.size() && string_count == strings.size()};
  if (valid) *valid = TRUE;
  return json_to_ruby(mrb, &reader, root.get());
}

void parse_bindings_define(mrb_state *mrb, struct RClass *misc) {
  mrb_define_method(mrb, misc, "parse_xml", ffi_misc_parse_xml, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, misc, "parse_xml_file", ffi_misc_parse_xml_file, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, misc, "parse_json", ffi_misc_parse_json, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, misc, "parse_json_file", ffi_misc_parse_json_file, MRB_ARGS_REQ(1));
}
