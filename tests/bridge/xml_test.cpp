// The callback layer under parse_xml: which callbacks run, in what order,
// with what text, and which failure text each kind of bad input gets.
#include "bridge/xml.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <string>
#include <vector>

namespace {

// Collects what the callbacks saw. cancel_at is compared with the event count after each push, so
// it is 1-based and -1 never cancels.
struct Trace {
  std::vector<std::string> events;
  int ends = 0;
  int cancel_at = -1;  // cancel on this event number
  bool refuse_begin = false;
};

// Name and data are pointer plus length, not NUL-terminated, so they are copied by length into an
// event such as "attr k=v". Returning 0 asks the parser to cancel.
int record(XmlCallbacks *c, const char *what) {
  Trace *t = (Trace *)c->userdata;
  std::string event = what;
  if (c->name) event += " " + std::string(c->name, c->name_length);
  if (c->data) event += "=" + std::string(c->data, c->data_length);
  t->events.push_back(event);
  return t->cancel_at == (int)t->events.size() ? 0 : 1;
}

// Returning 0 from begin refuses the whole run before any element; its 64-bit argument is ignored
// here.
int on_begin(XmlCallbacks *c, uint64_t) { return ((Trace *)c->userdata)->refuse_begin ? 0 : 1; }
void on_end(XmlCallbacks *c) { ((Trace *)c->userdata)->ends++; }
int on_start(XmlCallbacks *c) { return record(c, "start"); }
int on_content(XmlCallbacks *c) { return record(c, "content"); }
int on_attribute(XmlCallbacks *c) { return record(c, "attr"); }
int on_element_end(XmlCallbacks *c) { return record(c, "end"); }
int on_pi(XmlCallbacks *c) { return record(c, "pi"); }

// Zero-initialised first, so every field not set here starts null or 0.
XmlCallbacks callbacks_for(Trace *t) {
  XmlCallbacks c = {};
  c.userdata = t;
  c.begin = on_begin;
  c.end = on_end;
  c.element_start = on_start;
  c.content = on_content;
  c.attribute = on_attribute;
  c.element_end = on_element_end;
  c.processing_instruction = on_pi;
  return c;
}

// Overwrites *c with fresh callbacks each time, so a reused XmlCallbacks starts without the
// previous run's status or error.
int run(const std::string &xml, Trace *t, XmlCallbacks *c) {
  *c = callbacks_for(t);
  return parse_xml(xml.data(), xml.size(), c);
}

}  // namespace

// The empty attribute e yields no event. The entity and the text on either side of the comment
// join into one content, and end events carry no name. Success sets status 1 and leaves error
// null.
TEST(Xml, CallbacksArriveInDocumentOrderWithTextInOnePiece) {
  Trace t;
  XmlCallbacks c;
  ASSERT_EQ(1, run("<a k=\"v\" e=\"\">one &amp;<!-- x --> two<?t d?><b/>tail</a>", &t, &c));
  const std::vector<std::string> expected = {"start=a", "attr k=v", "content=one & two", "pi t=d",
                                             "start=b", "end",      "content=tail",      "end"};
  EXPECT_EQ(expected, t.events);
  EXPECT_EQ(1, c.status);
  EXPECT_EQ(nullptr, c.error);
  EXPECT_EQ(1, t.ends);
}

// Every failure answers 0, sets status -1 and an XML_FAILED_ text, and still calls end once.
// References to DTD-declared entities are refused in text, in attribute values and in parameter
// form.
TEST(Xml, FailureTexts) {
  const struct {
    const char *xml;
    const char *error;
  } cases[] = {
      {"", XML_FAILED_INCOMPLETE},
      {"<a>", XML_FAILED_INCOMPLETE},
      {"<a></a", XML_FAILED_INCOMPLETE},
      {"<a><b></a>", XML_FAILED_CLOSE_TAG},
      {"<a>&bogus;</a>", XML_FAILED_REFERENCE},
      {"<a>&#0;</a>", XML_FAILED_REFERENCE},
      {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", XML_FAILED_REFERENCE},
      {"<!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\"/>", XML_FAILED_REFERENCE},
      {"<!DOCTYPE a [<!ENTITY % p \"<!ELEMENT a ANY>\"> %p;]><a/>", XML_FAILED_REFERENCE},
      {"<a><</a>", XML_FAILED_SYNTAX},
      {"<a/><b/>", XML_FAILED_SYNTAX},
      {"<a x=1/>", XML_FAILED_SYNTAX},
  };
  for (const auto &k : cases) {
    Trace t;
    XmlCallbacks c;
    EXPECT_EQ(0, run(k.xml, &t, &c)) << k.xml;
    EXPECT_EQ(-1, c.status) << k.xml;
    EXPECT_STREQ(k.error, c.error) << k.xml;
    EXPECT_EQ(1, t.ends) << k.xml;
  }
}

TEST(Xml, EntitiesDeclaredButNeverUsedPass) {
  Trace t;
  XmlCallbacks c;
  EXPECT_EQ(1, run("<!DOCTYPE a [<!ENTITY e \"x\"><!ENTITY % p \"y\">]><a>e;&amp;</a>", &t, &c)) << c.error;
  EXPECT_EQ((std::vector<std::string>{"start=a", "content=e;&", "end"}), t.events);
}

// 9000 nested names and one 8200-byte name both overflow the name stack. c can be reused because
// run resets it.
TEST(Xml, NestingBeyondTheNameStackOverflows) {
  std::string deep;
  for (int i = 0; i < 9000; i++) deep += "<a>";
  for (int i = 0; i < 9000; i++) deep += "</a>";
  Trace t;
  XmlCallbacks c;
  EXPECT_EQ(0, run(deep, &t, &c));
  EXPECT_STREQ(XML_FAILED_STACK, c.error);
  Trace t2;
  EXPECT_EQ(0, run("<" + std::string(8200, 'n') + "/>", &t2, &c));
  EXPECT_STREQ(XML_FAILED_STACK, c.error);
}

// With cancel_at 2, start=a and start=b are recorded before the run stops. end still runs, even
// when begin refuses.
TEST(Xml, CancelledCallbacksStopTheRun) {
  Trace t;
  t.cancel_at = 2;
  XmlCallbacks c;
  EXPECT_EQ(0, run("<a><b/><c/></a>", &t, &c));
  EXPECT_STREQ(XML_FAILED_CANCELLED, c.error);
  EXPECT_EQ(2u, t.events.size());
  EXPECT_EQ(1, t.ends);

  Trace refused;
  refused.refuse_begin = true;
  EXPECT_EQ(0, run("<a/>", &refused, &c));
  EXPECT_STREQ(XML_FAILED_CANCELLED, c.error);
  EXPECT_TRUE(refused.events.empty());
  EXPECT_EQ(1, refused.ends);
}

TEST(Xml, PositionAfterTheLastByte) {
  Trace t;
  XmlCallbacks c;
  ASSERT_EQ(1, run("<a>\n<b/>\n</a>", &t, &c));
  EXPECT_EQ(3u, c.line);
  EXPECT_EQ(13u, c.total);
}

// A missing file calls no callback, so unlike a parse failure end is never called.
TEST(Xml, MissingFileCallsNoCallback) {
  ASSERT_NE(0, PHYSFS_init(nullptr));
  Trace t;
  XmlCallbacks c = callbacks_for(&t);
  EXPECT_EQ(0, parse_xml_file("no/such/file.xml", &c));
  PHYSFS_deinit();
  EXPECT_STREQ(XML_FAILED_NO_FILE, c.error);
  EXPECT_EQ(-1, c.status);
  EXPECT_EQ(0, t.ends);
}
