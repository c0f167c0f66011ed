#pragma once
// The callback (SAX-style) XML reader under FFI::Misc#parse_xml. expat does
// the tokenizing; this layer drives it so that the callbacks see what the
// engine's tree expects: text gathered up to the next structural token
// (element start or end, processing instruction) and handed over in one
// piece, only the attributes written in the element, empty attribute values
// and instructions reported by no callback, a nesting bound of an 8,192-byte
// name stack, and no entity beyond the five predefined ones ever expanded (a
// document that refers to an entity it declares is refused at the
// declaration, before anything is expanded, so an entity bomb costs nothing;
// one that declares entities it never uses passes). Nothing here knows about
// Ruby.
//
// One run uses only its XmlCallbacks and the memory it allocates, so runs on
// different threads do not meet; a context must not be shared by two runs.
#include <cstddef>
#include <cstdint>

struct XmlCallbacks;
typedef int (*xml_callback)(XmlCallbacks *context);

struct XmlCallbacks {
  int32_t status;     // 0 while running, 1 after success, -1 after failure
  const char *error;  // NULL, or the failure text (a static string)
  uint32_t line;      // position after the last byte handed to the tokenizer, lines from 1
  uint32_t byte;
  uint32_t total;
  const char *data;  // what the callback being called may read
  uint64_t data_length;
  const char *name;
  uint64_t name_length;
  void *userdata;
  // Each optional; all but end return non-zero to go on and 0 to cancel.
  int (*begin)(XmlCallbacks *context, uint64_t length);
  void (*end)(XmlCallbacks *context);
  xml_callback element_start;
  xml_callback content;
  xml_callback attribute;
  xml_callback element_end;
  xml_callback processing_instruction;
};

// The bytes of the name stack that bound nesting and name lengths.
enum { XML_STACK_SIZE = 8192 };

// Failure texts (also what XmlCallbacks::error points to).
extern const char *const XML_FAILED_CANCELLED;
extern const char *const XML_FAILED_OUT_OF_MEMORY;
extern const char *const XML_FAILED_INCOMPLETE;
extern const char *const XML_FAILED_REFERENCE;
extern const char *const XML_FAILED_CLOSE_TAG;
extern const char *const XML_FAILED_STACK;
extern const char *const XML_FAILED_SYNTAX;
extern const char *const XML_FAILED_NO_FILE;

// Parse length bytes (NUL bytes included, which are malformed); 1 on success,
// 0 on failure with status -1 and error set. end is called once in every run.
int parse_xml(const char *data, size_t length, XmlCallbacks *callbacks);
// The file through the virtual file system, then parse_xml; a missing file sets
// status -1 and "Couldn't load file" and returns 0 without calling any callback.
int parse_xml_file(const char *path, XmlCallbacks *callbacks);
