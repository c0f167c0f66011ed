// The native loader of queued files: Ruby source compiled at top level with
// its syntax errors reported, bytecode read within its length, foreign or
// damaged bytecode and files that are there but cannot be read reported to
// the log and to the runtime, an exception from a file's code handed to the
// runtime instead of left pending, and its exit handed to the runtime to quit.
#include <gtest/gtest.h>

#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/dump.h>
#include <mruby/proc.h>
#include <mruby/string.h>
#include <mruby/variable.h>
#include <physfs.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ruby_loader.h"
#include "tests/engine/compile_ruby.h"
#include "tests/engine/sdl_log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class Loader : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    mrb = mrb_open();
    ASSERT_NE(mrb, nullptr);
    mrb_load_string(mrb,
                    "class FakeRuntime\n"
                    "  def pretty_print_exception_and_export!(e); $exported = e.message; end\n"
                    "  def pause_for_error!(e, file); $paused_in = file; end\n"
                    "  def file_not_loaded!(path, reason); ($not_loaded ||= []) << \"#{path}: #{reason}\"; end\n"
                    "  def file_gone_on_load!(path); ($gone ||= []) << path; end\n"
                    "  def system_exit!(e, path); $exit_in = [e.status, path]; end\n"
                    "end\n"
                    "class SystemExit < Exception\n"
                    "  attr_reader :status\n"
                    "  def initialize(status); @status = status; super('exit'); end\n"
                    "end\n");
    ASSERT_EQ(mrb->exc, nullptr);
    runtime = mrb_obj_new(mrb, mrb_class_get(mrb, "FakeRuntime"), 0, nullptr);
  }
  void TearDown() override {
    mrb_close(mrb);
    VfsTest::TearDown();
  }

  mrb_value global(const char *name) { return mrb_gv_get(mrb, mrb_intern_cstr(mrb, name)); }
  std::string global_text(const char *name) {
    mrb_value value = global(name);
    return mrb_string_p(value) ? std::string(RSTRING_PTR(value), RSTRING_LEN(value)) : "(not a String)";
  }

  // The file's code ran up to its raise ($before set, $after not) and left nothing pending.
  void expect_ran_up_to_the_raise() {
    EXPECT_EQ(mrb->exc, nullptr);
    EXPECT_TRUE(mrb_integer_p(global("$before")));
    EXPECT_TRUE(mrb_nil_p(global("$after")));
  }

  std::string inspect(mrb_value value) {
    mrb_value text = mrb_inspect(mrb, value);
    return std::string(RSTRING_PTR(text), RSTRING_LEN(text));
  }

  std::string compile(const std::string &source) { return compile_ruby(mrb, source); }

  // What the runtime was told did not load, one "path: reason" each.
  std::vector<std::string> not_loaded() { return texts("$not_loaded"); }
  // The paths the runtime was told were gone.
  std::vector<std::string> gone() { return texts("$gone"); }

  std::vector<std::string> texts(const char *name) {
    std::vector<std::string> told;
    mrb_value list = global(name);
    if (!mrb_array_p(list)) return told;
    for (mrb_int i = 0; i < RARRAY_LEN(list); i++) {
      mrb_value entry = mrb_ary_ref(mrb, list, i);
      told.push_back(std::string(RSTRING_PTR(entry), RSTRING_LEN(entry)));
    }
    return told;
  }

  mrb_state *mrb = nullptr;
  mrb_value runtime;
};

TEST_F(Loader, SourceRunsAtTopLevelWithTheEnginesDivision) {
  dir.write("app/main.rb", "def helper; :defined; end\n$quarter = 1 / 4\n");
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/main.rb"), 1);
  EXPECT_EQ(mrb->exc, nullptr);
  mrb_value quarter = global("$quarter");
  ASSERT_TRUE(mrb_float_p(quarter));
  EXPECT_EQ(mrb_float(quarter), 0.25);
  EXPECT_TRUE(mrb_respond_to(mrb, mrb_top_self(mrb), mrb_intern_lit(mrb, "helper")));
}

TEST_F(Loader, SourceIsReadWithItsLengthNotUpToANul) {
  // Exactly the bytes of the first line, without a terminator after them.
  const std::string text = "$first = 1\n$second = 2\n";
  std::vector<char> exact(text.begin(), text.begin() + 11);
  EXPECT_EQ(ruby_loader_run_source(mrb, runtime, "app/part.rb", exact.data(), exact.size()), 1);
  EXPECT_TRUE(mrb_integer_p(global("$first")));
  EXPECT_TRUE(mrb_nil_p(global("$second")));
}

// Some editors begin a UTF-8 file with a byte order mark; Ruby reads the
// code after it. Only one leading mark is skipped: one later is code.
TEST_F(Loader, ALeadingByteOrderMarkIsSkipped) {
  struct Case {
    const char *what;
    std::string text;
    int loads;
  };
  const Case cases[] = {
      {"before the code", "\xEF\xBB\xBF$bom = :skipped\n", 1},
      {"alone", "\xEF\xBB\xBF", 1},
      {"twice", "\xEF\xBB\xBF\xEF\xBB\xBF$bom = :skipped\n", 0},
  };
  for (const Case &c : cases) {
    mrb_gv_set(mrb, mrb_intern_lit(mrb, "$bom"), mrb_nil_value());
    dir.write("app/bom.rb", c.text);
    SdlLogCapture log;
    EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/bom.rb"), c.loads) << c.what << ": " << log.all();
    EXPECT_EQ(mrb->exc, nullptr) << c.what;
    mrb->exc = nullptr;
    if (c.loads && c.text.size() > 3) {
      EXPECT_TRUE(mrb_symbol_p(global("$bom"))) << c.what;
    }
  }
}

// A missing file writes nothing to the log; only the runtime hears of it,
// and decides whether it matters.
TEST_F(Loader, AnEmptyFileLoadsAndAMissingOneIsOnlyToldToTheRuntime) {
  SdlLogCapture log;
  dir.write("app/empty.rb", "");
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/empty.rb"), 1);
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/missing.rb"), 0);
  EXPECT_EQ(ruby_loader_load(mrb, mrb_nil_value(), "app/missing.rb"), 0);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_TRUE(log.lines().empty()) << log.all();
  EXPECT_TRUE(not_loaded().empty());
  EXPECT_EQ(gone(), std::vector<std::string>{"app/missing.rb"});
}

// A Unix socket at the path: there, but opening it for reading fails.
static void make_socket(const std::string &path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  memcpy(address.sun_path, path.c_str(), path.size());
  const int bound = bind(fd, (const struct sockaddr *)&address, sizeof(address));
  close(fd);
  ASSERT_EQ(bound, 0) << path;
}

TEST_F(Loader, AFileThatIsThereButCannotBeReadIsReportedAndHandedToTheRuntime) {
  dir.write("app/keep.txt", "");
  ASSERT_NO_FATAL_FAILURE(make_socket(dir.file("app/socket.rb")));
  ASSERT_EQ(mkdir(dir.file("app/folder.rbc").c_str(), 0755), 0);
  const struct {
    const char *path;
    const char *reason;
  } cases[] = {
      {"app/socket.rb", "it is not a regular file (a socket, a pipe or a device)."},
      {"app/folder.rbc", "it is a folder, not a file."},
  };
  for (const auto &c : cases) {
    SdlLogCapture log;
    EXPECT_EQ(ruby_loader_load(mrb, runtime, c.path), 0) << c.path;
    EXPECT_EQ(mrb->exc, nullptr);
    EXPECT_EQ(log.all(), std::string("* Failed to load ") + c.path + ": " + c.reason + "\n");
  }
  EXPECT_EQ(not_loaded(), (std::vector<std::string>{std::string("app/socket.rb: ") + cases[0].reason,
                                                    std::string("app/folder.rbc: ") + cases[1].reason}));
}

static void put_u16(std::string &out, unsigned value) {
  out += (char)(value & 0xFF);
  out += (char)((value >> 8) & 0xFF);
}

static void put_u32(std::string &out, unsigned long value) {
  put_u16(out, (unsigned)(value & 0xFFFF));
  put_u16(out, (unsigned)((value >> 16) & 0xFFFF));
}

// A zip archive with one deflated entry whose data does not inflate: the
// entry is listed with its size, but every read of it fails.
static std::string zip_with_broken_entry(const std::string &name) {
  const std::string data(16, (char)0xFF);  // a final block of the reserved type
  std::string fields;                      // the part both headers share
  put_u16(fields, 20);                     // version needed
  put_u16(fields, 0);                      // flags
  put_u16(fields, 8);                      // deflated
  put_u16(fields, 0);                      // time
  put_u16(fields, 0x21);                   // date
  put_u32(fields, 0x12345678);             // CRC-32
  put_u32(fields, data.size());
  put_u32(fields, 100);  // uncompressed size
  put_u16(fields, (unsigned)name.size());
  put_u16(fields, 0);  // extra field
  std::string zip;
  put_u32(zip, 0x04034b50);
  zip += fields + name + data;
  const size_t directory_at = zip.size();
  put_u32(zip, 0x02014b50);
  put_u16(zip, 20);  // made by
  zip += fields;
  put_u16(zip, 0);  // comment
  put_u16(zip, 0);  // disk
  put_u16(zip, 0);  // internal attributes
  put_u32(zip, 0);  // external attributes
  put_u32(zip, 0);  // local header offset
  zip += name;
  const size_t directory_size = zip.size() - directory_at;
  put_u32(zip, 0x06054b50);
  put_u16(zip, 0);
  put_u16(zip, 0);
  put_u16(zip, 1);
  put_u16(zip, 1);
  put_u32(zip, directory_size);
  put_u32(zip, directory_at);
  put_u16(zip, 0);
  return zip;
}

TEST_F(Loader, AFileWhoseReadFailsIsReportedWithTheReason) {
  TempDir archive_dir;
  archive_dir.write("packed.zip", zip_with_broken_entry("broken.rb"));
  ASSERT_NE(PHYSFS_mount(archive_dir.file("packed.zip").c_str(), "packed", 1), 0)
      << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
  ASSERT_EQ(PHYSFS_exists("packed/broken.rb"), 1);
  SdlLogCapture log;
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "packed/broken.rb"), 0);
  EXPECT_EQ(mrb->exc, nullptr);
  const std::string reason = std::string("it cannot be read (") + PHYSFS_getErrorByCode(PHYSFS_ERR_CORRUPT) + ").";
  EXPECT_EQ(log.all(), "* Failed to load packed/broken.rb: " + reason + "\n");
  EXPECT_EQ(not_loaded(), std::vector<std::string>{"packed/broken.rb: " + reason});
}

TEST_F(Loader, SyntaxErrorsAreReportedAtMostTenAndNothingRuns) {
  // Twelve errors: the compiler counts them all but keeps only ten.
  std::string source = "$ran = true\n";
  for (int i = 0; i < 12; i++) source += "class lower" + std::to_string(i) + "; end\n";
  dir.write("app/bad.rb", source);
  SdlLogCapture log;
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/bad.rb"), 0);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_TRUE(mrb_nil_p(global("$ran")));
  ASSERT_EQ(log.lines().size(), 1u) << log.all();
  const std::string &report = log.lines()[0];
  EXPECT_EQ(report.rfind("* Failed to reload app/bad.rb\nline 2:", 0), 0u) << report;
  size_t lines = 0;
  for (size_t at = report.find("\nline "); at != std::string::npos; at = report.find("\nline ", at + 1)) lines++;
  EXPECT_EQ(lines, 10u) << report;
  EXPECT_NE(report.find("line 11:"), std::string::npos) << report;
  EXPECT_EQ(report.find("line 12:"), std::string::npos) << report;
  EXPECT_NE(report.find("class/module name must be CONSTANT\n"), std::string::npos) << report;
}

TEST_F(Loader, AnExitInTheFilesCodeQuitsThroughTheRuntimeWithoutAReport) {
  dir.write("app/exits.rb", "$before = 1\nbegin\n  raise SystemExit.new(3)\nensure\n  $ensured = 1\nend\n$after = 1\n");
  SdlLogCapture log;
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/exits.rb"), 1);
  expect_ran_up_to_the_raise();
  EXPECT_TRUE(mrb_integer_p(global("$ensured")));
  EXPECT_EQ(inspect(global("$exit_in")), "[3, \"app/exits.rb\"]") << "the runtime was not told of the exit";
  EXPECT_TRUE(mrb_nil_p(global("$exported")));
  EXPECT_TRUE(mrb_nil_p(global("$paused_in")));
  EXPECT_EQ(log.all(), "");

  // Nothing to take it: written and cleared like any exception, never left pending.
  EXPECT_EQ(ruby_loader_load(mrb, mrb_nil_value(), "app/exits.rb"), 0);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_NE(log.all().find("SystemExit"), std::string::npos) << log.all();
}

TEST_F(Loader, AnExceptionFromTheFilesCodeGoesToTheRuntimeNotLeftPending) {
  dir.write("app/raises.rb", "$before = 1\nraise 'boom at load'\n$after = 1\n");
  SdlLogCapture log;
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/raises.rb"), 0);
  expect_ran_up_to_the_raise();
  EXPECT_EQ(global_text("$exported"), "boom at load");
  EXPECT_EQ(global_text("$paused_in"), "app/raises.rb");
  EXPECT_NE(log.all().find("boom at load"), std::string::npos) << log.all();

  // Without a runtime the exception is still written and cleared.
  EXPECT_EQ(ruby_loader_load(mrb, mrb_nil_value(), "app/raises.rb"), 0);
  EXPECT_EQ(mrb->exc, nullptr);
}

TEST_F(Loader, BytecodeLoadsWhateverTheCaseOfItsExtension) {
  dir.write("app/lib.rbc", compile("$from_rbc = 40 + 2"));
  dir.write("app/upper.RBC", compile("$from_upper = 1 / 2"));
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/lib.rbc"), 1);
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/upper.RBC"), 1);
  ASSERT_TRUE(mrb_integer_p(global("$from_rbc")));
  EXPECT_EQ(mrb_integer(global("$from_rbc")), 42);
  ASSERT_TRUE(mrb_float_p(global("$from_upper")));
  EXPECT_EQ(mrb_float(global("$from_upper")), 0.5);
}

TEST_F(Loader, BytecodeOfAnotherVmVersionIsReportedNotSkippedSilently) {
  std::string image = compile("$foreign = true");
  ASSERT_EQ(image.substr(0, 8), "RITE0300");
  image.replace(4, 4, "0200");
  dir.write("app/old.rbc", image);
  SdlLogCapture log;
  EXPECT_EQ(ruby_loader_load(mrb, runtime, "app/old.rbc"), 0);
  EXPECT_EQ(mrb->exc, nullptr);
  EXPECT_TRUE(mrb_nil_p(global("$foreign")));
  ASSERT_EQ(log.lines().size(), 1u) << log.all();
  const std::string reason = "it is bytecode of VM version 0200, this engine runs RITE0300.";
  EXPECT_EQ(log.lines()[0], "* Failed to load app/old.rbc: " + reason);
  EXPECT_EQ(not_loaded(), std::vector<std::string>{"app/old.rbc: " + reason});
}

TEST_F(Loader, DamagedBytecodeIsReportedAndNeverReadPastItsEnd) {
  const std::string image = compile("$damaged = true");
  std::string lying_size = image;
  lying_size[8] = lying_size[9] = lying_size[10] = 0;
  lying_size[11] = 4;  // smaller than the header
  std::string grown_size = image;
  grown_size[10] = (char)0x7F;  // states more than the file holds
  const std::string cases[] = {image.substr(0, image.size() - 9), image.substr(0, 10), lying_size, grown_size,
                               "puts 'not bytecode'"};
  for (const std::string &bytes : cases) {
    // Exactly the file's bytes on the heap, so a read past them is caught by the sanitizer build.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    SdlLogCapture log;
    EXPECT_EQ(ruby_loader_run_bytecode(mrb, runtime, "app/damaged.rbc", exact.data(), exact.size()), 0);
    EXPECT_EQ(mrb->exc, nullptr);
    EXPECT_EQ(log.all(), "* Failed to load app/damaged.rbc: the bytecode is damaged or cut short.\n");
  }
  EXPECT_TRUE(mrb_nil_p(global("$damaged")));
  EXPECT_EQ(not_loaded(), std::vector<std::string>(std::size(cases), "app/damaged.rbc: the bytecode is damaged or cut short."));
}

TEST(LoaderPath, BytecodeIsChosenByTheLastExtensionIgnoringCase) {
  EXPECT_TRUE(ruby_loader_is_bytecode_path("app/main.rbc"));
  EXPECT_TRUE(ruby_loader_is_bytecode_path("app/main.RbC"));
  EXPECT_FALSE(ruby_loader_is_bytecode_path("app/main.rb"));
  EXPECT_FALSE(ruby_loader_is_bytecode_path("app/main.rbc.rb"));
  EXPECT_FALSE(ruby_loader_is_bytecode_path("app.rbc/main"));
  EXPECT_FALSE(ruby_loader_is_bytecode_path("rbc"));
}

}  // namespace
