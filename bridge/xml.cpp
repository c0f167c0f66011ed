#include "bridge/xml.h"

#include <SDL.h>
#include <expat.h>

#include <climits>
#include <cstring>
#include <string>

#include "services/fileutil.h"

const char *const XML_FAILED_CANCELLED = "Cancelled";
const char *const XML_FAILED_OUT_OF_MEMORY = "Out of memory";
const char *const XML_FAILED_INCOMPLETE = "XML document is incomplete or malformed";
const char *const XML_FAILED_REFERENCE = "Invalid character or entity reference (&whatever;)";
const char *const XML_FAILED_CLOSE_TAG = "Close tag does not match open tag (<Tag> .. </OtherTag>)";
const char *const XML_FAILED_STACK = "Stack overflow (too deeply nested tags or too long element/attribute name)";
const char *const XML_FAILED_SYNTAX = "Syntax error (unexpected byte)";
const char *const XML_FAILED_NO_FILE = "Couldn't load file";

namespace {

// The state of one run; expat's parser is the tokenizer.
struct XmlRun {
  XML_Parser parser;
  XmlCallbacks *context;
  const char *input;  // the whole document, searched for references to declared entities
  size_t input_length;
  int declarations;
  char *text;  // the text buffer: content, attribute value or instruction data
  size_t text_capacity;
  size_t text_used;
  xml_callback pending;
  size_t stack_used;  // bytes the open element names take on the name stack
  const char *failure;
};

void xml_update_position(XmlRun *run) {
  XmlCallbacks *context = run->context;
  context->line = (uint32_t)XML_GetCurrentLineNumber(run->parser);
  context->byte = (uint32_t)XML_GetCurrentColumnNumber(run->parser);
  const XML_Index index = XML_GetCurrentByteIndex(run->parser);
  context->total = index < 0 ? context->total : (uint32_t)index;
}

void xml_stop(XmlRun *run, const char *failure) {
  if (!run->failure) run->failure = failure;
  XML_StopParser(run->parser, XML_FALSE);
}

// Calls cb (when set) with the given data and name; 0 after it cancelled.
int xml_call(XmlRun *run, xml_callback cb, const char *name, size_t name_length, const char *data,
             size_t data_length) {
  if (!cb) return 1;
  XmlCallbacks *context = run->context;
  context->name = name;
  context->name_length = name_length;
  context->data = data;
  context->data_length = data_length;
  const int go_on = cb(context);
  context->name = NULL;
  context->name_length = 0;
  context->data = NULL;
  context->data_length = 0;
  if (!go_on) xml_stop(run, XML_FAILED_CANCELLED);
  return go_on;
}

// Hands gathered text to its callback: content arrives in one piece at the
// next structural token.
int xml_flush(XmlRun *run) {
  xml_callback pending = run->pending;
  run->pending = NULL;
  const size_t used = run->text_used;
  run->text_used = 0;
  if (!pending || used == 0) return 1;
  return xml_call(run, pending, NULL, 0, run->text, used);
}

int xml_append(XmlRun *run, const char *bytes, size_t length) {
  if (run->text_used + length + 8 > run->text_capacity) {
    size_t capacity = run->text_capacity ? run->text_capacity : 256;
    while (run->text_used + length + 8 > capacity) capacity *= 2;
    char *grown = (char *)SDL_realloc(run->text, capacity);
    if (!grown) {
      xml_stop(run, XML_FAILED_OUT_OF_MEMORY);
      return 0;
    }
    run->text = grown;
    run->text_capacity = capacity;
  }
  memcpy(run->text + run->text_used, bytes, length);
  run->text_used += length;
  return 1;
}

// The name stack holds a NUL-ended name per open element after one leading byte.
int xml_fits_stack(XmlRun *run, size_t name_length) {
  if (1 + run->stack_used + name_length + 1 < XML_STACK_SIZE) return 1;
  xml_stop(run, XML_FAILED_STACK);
  return 0;
}

void XMLCALL xml_on_start(void *userdata, const XML_Char *name, const XML_Char **attributes) {
  XmlRun *run = (XmlRun *)userdata;
  if (run->failure) return;  // expat may still report the rest of a token after a stop
  xml_update_position(run);
  if (!xml_flush(run)) return;
  const size_t name_length = strlen(name);
  if (!xml_fits_stack(run, name_length)) return;
  run->stack_used += name_length + 1;
  if (!xml_call(run, run->context->element_start, NULL, 0, name, name_length)) return;
  // Defaults that a DTD adds come after the written attributes: only those written count.
  const int written = XML_GetSpecifiedAttributeCount(run->parser);
  for (int i = 0; i + 1 < written && attributes[i]; i += 2) {
    const size_t attribute_length = strlen(attributes[i]);
    if (!xml_fits_stack(run, attribute_length)) return;
    const size_t value_length = strlen(attributes[i + 1]);
    if (value_length == 0) continue;
    if (!xml_call(run, run->context->attribute, attributes[i], attribute_length, attributes[i + 1], value_length)) {
      return;
    }
  }
}

void XMLCALL xml_on_end(void *userdata, const XML_Char *name) {
  XmlRun *run = (XmlRun *)userdata;
  if (run->failure) return;  // expat may still report the rest of a token after a stop
  xml_update_position(run);
  if (!xml_flush(run)) return;
  run->stack_used -= strlen(name) + 1;
  xml_call(run, run->context->element_end, NULL, 0, NULL, 0);
}

void XMLCALL xml_on_text(void *userdata, const XML_Char *text, int length) {
  XmlRun *run = (XmlRun *)userdata;
  if (run->failure) return;  // expat may still report the rest of a token after a stop
  run->pending = run->context->content;
  xml_append(run, text, (size_t)length);
}

void XMLCALL xml_on_instruction(void *userdata, const XML_Char *target, const XML_Char *data) {
  XmlRun *run = (XmlRun *)userdata;
  if (run->failure) return;  // expat may still report the rest of a token after a stop
  xml_update_position(run);
  if (!xml_flush(run)) return;
  const size_t target_length = strlen(target);
  if (!xml_fits_stack(run, target_length)) return;
  const size_t data_length = strlen(data);
  if (data_length == 0) return;
  xml_call(run, run->context->processing_instruction, target, target_length, data, data_length);
}

// Entities are never expanded. Every expansion starts from a reference
// written in the document itself (a reference inside an entity's value is
// text of the document too), so a declaration whose reference appears
// anywhere in the input refuses the document there and then, before anything
// could be expanded: an entity bomb ends at its first declaration. A
// declaration nothing refers to is harmless and passes.
enum { XML_MAX_ENTITY_DECLARATIONS = 64 };

void XMLCALL xml_on_entity_declaration(void *userdata, const XML_Char *name, int is_parameter_entity,
                                       const XML_Char *, int, const XML_Char *, const XML_Char *, const XML_Char *,
                                       const XML_Char *) {
  XmlRun *run = (XmlRun *)userdata;
  if (run->failure) return;
  if (++run->declarations > XML_MAX_ENTITY_DECLARATIONS) {
    xml_stop(run, XML_FAILED_REFERENCE);
    return;
  }
  std::string reference = (is_parameter_entity ? "%" : "&") + std::string(name) + ";";
  if (memmem(run->input, run->input_length, reference.data(), reference.size())) xml_stop(run, XML_FAILED_REFERENCE);
}

void XMLCALL xml_on_skipped_entity(void *userdata, const XML_Char *, int) {
  xml_stop((XmlRun *)userdata, XML_FAILED_REFERENCE);
}

const char *xml_error_text(enum XML_Error code, int at_end) {
  switch (code) {
    case XML_ERROR_NO_MEMORY:
      return XML_FAILED_OUT_OF_MEMORY;
    case XML_ERROR_TAG_MISMATCH:
      return XML_FAILED_CLOSE_TAG;
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_BAD_CHAR_REF:
    case XML_ERROR_RECURSIVE_ENTITY_REF:
    case XML_ERROR_ASYNC_ENTITY:
    case XML_ERROR_BINARY_ENTITY_REF:
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
    case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
    case XML_ERROR_ENTITY_DECLARED_IN_PE:
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
      return XML_FAILED_REFERENCE;
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      // Input that simply stops early.
      return at_end ? XML_FAILED_INCOMPLETE : XML_FAILED_SYNTAX;
    default:
      return XML_FAILED_SYNTAX;
  }
}

// Feeds the bytes; 1 when expat accepted them and the document is complete.
int xml_feed(XmlRun *run, const char *data, size_t length) {
  const size_t chunk = (size_t)INT_MAX / 2;
  size_t offset = 0;
  while (offset < length) {
    const size_t part = length - offset < chunk ? length - offset : chunk;
    if (XML_Parse(run->parser, data + offset, (int)part, XML_FALSE) != XML_STATUS_OK) {
      if (!run->failure) run->failure = xml_error_text(XML_GetErrorCode(run->parser), 0);
      return 0;
    }
    offset += part;
  }
  if (XML_Parse(run->parser, NULL, 0, XML_TRUE) != XML_STATUS_OK) {
    if (!run->failure) run->failure = xml_error_text(XML_GetErrorCode(run->parser), 1);
    return 0;
  }
  return 1;
}

int xml_finish(XmlCallbacks *context, const char *failure) {
  if (failure) {
    context->status = -1;
    context->error = failure;
  } else {
    context->status = 1;
    context->error = NULL;
  }
  if (context->end) context->end(context);
  return failure ? 0 : 1;
}

}  // namespace

int parse_xml(const char *data, size_t length, XmlCallbacks *context) {
  context->status = 0;
  context->error = NULL;
  context->line = 1;
  context->byte = 0;
  context->total = 0;
  context->data = NULL;
  context->data_length = 0;
  context->name = NULL;
  context->name_length = 0;
  if (context->begin && !context->begin(context, (uint64_t)length)) return xml_finish(context, XML_FAILED_CANCELLED);
  if (length == 0 || !data) return xml_finish(context, XML_FAILED_INCOMPLETE);

  XmlRun run = {};
  run.context = context;
  run.input = data;
  run.input_length = length;
  // UTF-8 unless the document declares otherwise; no namespace processing.
  run.parser = XML_ParserCreate(NULL);
  if (!run.parser) return xml_finish(context, XML_FAILED_OUT_OF_MEMORY);
  XML_SetUserData(run.parser, &run);
  XML_SetElementHandler(run.parser, xml_on_start, xml_on_end);
  XML_SetCharacterDataHandler(run.parser, xml_on_text);
  XML_SetProcessingInstructionHandler(run.parser, xml_on_instruction);
  XML_SetEntityDeclHandler(run.parser, xml_on_entity_declaration);
  XML_SetSkippedEntityHandler(run.parser, xml_on_skipped_entity);
  XML_SetParamEntityParsing(run.parser, XML_PARAM_ENTITY_PARSING_NEVER);

  const int ok = xml_feed(&run, data, length);
  xml_update_position(&run);
  context->total = ok ? (uint32_t)length : context->total;
  const char *failure = ok ? NULL : (run.failure ? run.failure : XML_FAILED_SYNTAX);
  XML_ParserFree(run.parser);
  const int result = xml_finish(context, failure);
  SDL_free(run.text);
  return result;
}

int parse_xml_file(const char *path, XmlCallbacks *context) {
  size_t length = 0;
  char *data = loadfile(path, &length);
  if (!data) {
    context->status = -1;
    context->error = XML_FAILED_NO_FILE;
    return 0;
  }
  const int result = parse_xml(data, length, context);
  SDL_free(data);
  return result;
}
